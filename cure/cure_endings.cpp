#include "cure/cure_endings.h"

#include "scan/scan_state.h"
#include "scan/status_texts.h"

void ReportCured(const RowRef& row) {
    g_hDlg->SetItemStatus(row, kStatusCured);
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
