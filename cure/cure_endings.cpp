#include "cure/cure_endings.h"

#include "engine/signatures.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"

namespace {

// The row, and the other rows of its file that still name a virus.
void SetFileStatus(const RowRef& row, std::string_view status) {
    g_hDlg->SetItemStatus(row, status);
    for (const RowRef& other : g_hDlg->RowsOfFile(row->id)) {
        if (other != row && FindVirusByName(other->status.c_str()) >= 0) {
            g_hDlg->SetItemStatus(other, status);
        }
    }
}

}  // namespace

void ReportCured(const RowRef& row) {
    g_hDlg->SetItemStatus(row, kStatusCured);
    g_hDlg->SetDlgItemInt(IDC_CURED, ++g_nCured);
}

void ReportCuredInPlace(const RowRef& row) {
    SetFileStatus(row, kStatusCured);
    g_hDlg->SetDlgItemInt(IDC_CURED, ++g_nCured);
}

void DeleteIncurable(const CureTarget& target, const RowRef& row) {
    switch (target.Remove()) {
        case platform::RemoveResult::Removed:
            g_hDlg->SetItemStatus(row, kStatusDeleted);
            g_hDlg->SetDlgItemInt(IDC_DELETED, ++g_nDeleted);
            break;
        case platform::RemoveResult::Failed:
            ReportAccessError(row);
            break;
        case platform::RemoveResult::OtherFile:
            break;
    }
}

void ReportAccessError(const RowRef& row) {
    g_hDlg->SetItemStatus(row, kStatusAccessError);
}

void ReportAccessErrorInPlace(const RowRef& row) {
    SetFileStatus(row, kStatusAccessError);
}
