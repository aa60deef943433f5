#include "cure/cure_endings.h"

#include <cstring>

#include "cure/quarantine.h"
#include "engine/signatures.h"
#include "scan/program_texts.h"

namespace {

// The row, and the other rows of its file that still name a virus.
void ReportWholeFile(ScanRun& scan, const RowRef& row, CureOutcome outcome,
                     std::string_view notice = {}) {
    scan.report->SetItemStatus(row, outcome, notice);
    for (const RowRef& other : scan.InfectedRowsOf(row->id)) {
        if (other != row && FindVirusByName(other->status.c_str()) >= 0) {
            scan.report->SetItemStatus(other, outcome, {});
        }
    }
}

std::string NoticeText(std::string_view why, int error, std::string_view before,
                       const std::string& path) {
    std::string text(why);
    if (error != 0) {
        text += ": ";
        text += std::strerror(error);
    }
    text += before;
    text += path;
    return text;
}

}  // namespace

void ReportCured(ScanRun& scan, const RowRef& row, std::string_view notice) {
    scan.report->SetItemStatus(row, CureOutcome::Cured, notice);
    scan.report->SetDlgItemInt(IDC_CURED, ++scan.cured);
}

void ReportCuredInPlace(ScanRun& scan, const RowRef& row, std::string_view notice) {
    ReportWholeFile(scan, row, CureOutcome::Cured, notice);
    scan.report->SetDlgItemInt(IDC_CURED, ++scan.cured);
}

void DeleteIncurable(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    const platform::RemoveResult removed =
        scan.quarantine ? MoveIntoQuarantine(*scan.quarantine, target, row->path, row->status)
                        : target.Remove();
    switch (removed) {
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

std::string CureNotice(std::string_view why, int error, const std::string& path) {
    return NoticeText(why, error, ": ", path);
}

void ReportLeftAlone(ScanRun& scan, const RowRef& row, std::string_view why, int error) {
    scan.report->SetItemStatus(row, CureOutcome::Unchanged,
                               NoticeText(why, error, kTextCureCancelled, row->path));
}

void ReportAccessErrorInPlace(ScanRun& scan, const RowRef& row) {
    ReportWholeFile(scan, row, CureOutcome::AccessError);
}
