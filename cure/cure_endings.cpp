#include "cure/cure_endings.h"

#include "engine/signatures.h"

namespace {

// The row, and the other rows of its file that still name a virus.
void ReportWholeFile(ScanRun& scan, const RowRef& row, CureOutcome outcome) {
    scan.report->SetItemStatus(row, outcome, {});
    for (const RowRef& other : scan.InfectedRowsOf(row->id)) {
        if (other != row && FindVirusByName(other->status.c_str()) >= 0) {
            scan.report->SetItemStatus(other, outcome, {});
        }
    }
}

}  // namespace

void ReportCured(ScanRun& scan, const RowRef& row) {
    scan.report->SetItemStatus(row, CureOutcome::Cured, {});
    scan.report->SetDlgItemInt(IDC_CURED, ++scan.cured);
}

void ReportCuredInPlace(ScanRun& scan, const RowRef& row) {
    ReportWholeFile(scan, row, CureOutcome::Cured);
    scan.report->SetDlgItemInt(IDC_CURED, ++scan.cured);
}

void DeleteIncurable(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    switch (target.Remove()) {
        case platform::RemoveResult::Removed:
            scan.report->SetItemStatus(row, CureOutcome::Deleted, {});
            scan.report->SetDlgItemInt(IDC_DELETED, ++scan.deleted);
            break;
        case platform::RemoveResult::Failed:
            ReportAccessError(scan, row);
            break;
        case platform::RemoveResult::OtherFile:
            break;
    }
}

void ReportAccessError(ScanRun& scan, const RowRef& row) {
    scan.report->SetItemStatus(row, CureOutcome::AccessError, {});
}

void ReportAccessErrorInPlace(ScanRun& scan, const RowRef& row) {
    ReportWholeFile(scan, row, CureOutcome::AccessError);
}
