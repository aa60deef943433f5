#include "cure/cure_endings.h"

#include <cerrno>
#include <cstring>

#include "cure/quarantine.h"
#include "engine/signatures.h"
#include "platform/file_ops.h"
#include "platform/file_stamp.h"
#include "scan/program_texts.h"

namespace {

// The row, and the other rows of its file that still name a virus.
void ReportWholeFile(ScanRun& scan, const RowRef& row, CureOutcome outcome,
                     std::string_view notice = {}) {
    scan.report->SetItemStatus(row, outcome, notice);
    for (const RowRef& other : scan.InfectedRowsOf(row->id)) {
        if (other != row && other->result.outcome == RowOutcome::Infected) {
            scan.report->SetItemStatus(other, outcome, {});
        }
    }
}

// Whether `other` names the entry of `target`, whose row is `row`: the same name found in the
// same folder, however the path spells the way there ("d//x.exe", "./d/x.exe", a linked folder).
// The cure went ahead only in the folder the scan found `row` in.
bool NamesTheEntry(const CureTarget& target, const ResultRow& row, const ResultRow& other) {
    return other.origin.folder == row.origin.folder &&
           platform::SplitPath(other.path).name == target.Name();
}

// The row, and the other rows of the same entry (its path named twice, or spelled otherwise)
// that still name a virus: the entry was removed or given the restored program. Rows of the
// file's other names keep theirs, as those names still hold what they held.
void ReportWholeEntry(ScanRun& scan, const CureTarget& target, const RowRef& row,
                      CureOutcome outcome, std::string_view notice = {}) {
    scan.report->SetItemStatus(row, outcome, notice);
    for (const RowRef& other : scan.InfectedRowsOf(row->id)) {
        if (other != row && other->result.outcome == RowOutcome::Infected &&
            NamesTheEntry(target, *row, *other)) {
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

void ReportCured(ScanRun& scan, const CureTarget& target, const RowRef& row,
                 std::string_view notice) {
    ReportWholeEntry(scan, target, row, CureOutcome::Cured, notice);
    scan.report->SetDlgItemInt(IDC_CURED, ++scan.cured);
}

void ReportCuredInPlace(ScanRun& scan, const RowRef& row, std::string_view notice) {
    ReportWholeFile(scan, row, CureOutcome::Cured, notice);
    scan.report->SetDlgItemInt(IDC_CURED, ++scan.cured);
}

void DeleteIncurable(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    const platform::RemoveResult removed =
        scan.quarantine ? MoveIntoQuarantine(*scan.quarantine, target, row->path,
                                             g_virusNames[row->result.virus])
                        : target.Remove();
    switch (removed) {
        case platform::RemoveResult::Removed:
            // Other names of the file keep it, with one name fewer.
            RememberOwnChange(scan, target.Fd(), target.Id());
            ReportWholeEntry(scan, target, row, CureOutcome::Deleted);
            scan.report->SetDlgItemInt(IDC_DELETED, ++scan.deleted);
            break;
        case platform::RemoveResult::Failed:
            ReportAccessError(scan, target, row, CureNotice(kTextCannotDelete, errno, row->path));
            break;
        case platform::RemoveResult::OtherFile:
            ReportLeftAlone(scan, row, kTextFileReplaced);
            break;
    }
}

void ReportAccessError(ScanRun& scan, const CureTarget& target, const RowRef& row,
                       std::string_view notice) {
    ReportWholeEntry(scan, target, row, CureOutcome::AccessError, notice);
}

void RememberOwnChange(ScanRun& scan, int fd, const platform::FileId& id) {
    const auto now = platform::Examine(fd);
    if (!now) {
        return;
    }
    for (const RowRef& row : scan.InfectedRowsOf(id)) {
        row->origin.stamp = now->stamp;
    }
}

std::string CureNotice(std::string_view why, int error, const std::string& path) {
    return NoticeText(why, error, ": ", path);
}

void ReportLeftAlone(ScanRun& scan, const RowRef& row, std::string_view why, int error) {
    scan.report->SetItemStatus(row, CureOutcome::Unchanged,
                               NoticeText(why, error, kTextCureCancelled, row->path));
}

void ReportAccessErrorInPlace(ScanRun& scan, const RowRef& row, std::string_view notice) {
    ReportWholeFile(scan, row, CureOutcome::AccessError, notice);
}
