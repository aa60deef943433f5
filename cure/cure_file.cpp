#include "cure/cure_file.h"

#include "cure/container_check.h"
#include "cure/cure_endings.h"
#include "cure/cure_target.h"
#include "cure/dos_cures.h"
#include "cure/pe_cure.h"
#include "engine/signatures.h"
#include "scan/program_texts.h"
#include "scan/row_path.h"

namespace {

// Why a cure must leave a file alone that is not, or may not be, the one the scan found.
const char* WhyNotTheScannedFile(CureTarget::Entry entry) {
    switch (entry) {
        case CureTarget::Entry::Same:
            break;
        case CureTarget::Entry::Gone:
            return kTextFileGone;
        case CureTarget::Entry::Replaced:
            return kTextFileReplaced;
        case CureTarget::Entry::FolderReplaced:
            return kTextFolderReplaced;
        case CureTarget::Entry::Link:
            return kTextThroughLink;
        case CureTarget::Entry::Changed:
            return kTextFileChanged;
        case CureTarget::Entry::Unreadable:
            return kTextCannotRead;
        case CureTarget::Entry::Unknown:
            return kTextCannotLookUp;
    }
    return nullptr;
}

// Whether the cure may go on; if not, the user has been told why. Only a file read again to its
// end and found to hold this virus goes on: an error is never taken for "nothing there".
bool StillTheScannedFile(ScanRun& scan, const CureTarget& target, int virusIndex,
                         const RowRef& row) {
    if (const char* why = WhyNotTheScannedFile(target.State())) {
        ReportLeftAlone(scan, row, why, target.Error());
        return false;
    }
    // The same file cured or changed meanwhile (also through another row of it) holds this
    // virus no longer.
    if (target.Found().result != virusIndex) {
        ReportLeftAlone(scan, row, kTextFileChanged);
        return false;
    }
    return true;
}

}  // namespace

void CureFile(ScanRun& scan, const std::string& path, int virusIndex, const RowRef& row) {
    if (virusIndex < 0 || virusIndex >= kVirusCount) {
        return;
    }
    // A member is no file of its own, and rewriting the archive around it is no cure the user
    // asked for: the archive is left as it is, and the row keeps its virus.
    if (!row->members.empty()) {
        scan.Report().SetItemStatus(row, CureOutcome::Unchanged,
                                    std::string(kTextMemberOfArchive) + ShownRowPath(*row));
        return;
    }
    // Only the file the scan found infected is touched, and only while it still holds the
    // virus: not another file put under its name, nor the same file cured already.
    const CureTarget target(path, row->id, row->origin, scan.followLinks);
    if (!StillTheScannedFile(scan, target, virusIndex, row)) {
        return;
    }
    // A disk image or an installer holds other files, which a cure as a program would take
    // along.
    if (const auto container = WhyNotAProgram(target)) {
        ReportLeftAlone(scan, row, container->why, container->error);
        return;
    }
    switch (virusIndex) {
        case 0:
            CureComVirus(scan, target, row);
            break;
        case 1:
        case 2:
            DeleteIncurable(scan, target, row);
            break;
        case 3:
            CureCompanion(scan, target, row);
            break;
        case 4:
            CureParasitic(scan, target, row);
            break;
        default:
            CureWin9xVirus(scan, target, row);
            break;
    }
}
