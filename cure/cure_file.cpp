#include "cure/cure_file.h"

#include "cure/container_check.h"
#include "cure/cure_endings.h"
#include "cure/cure_target.h"
#include "cure/dos_cures.h"
#include "cure/pe_cure.h"
#include "engine/signatures.h"
#include "scan/program_texts.h"

namespace {

// Whether the cure may go on; if not, the user has been told why.
bool StillTheScannedFile(ScanRun& scan, const CureTarget& target, int virusIndex,
                         const RowRef& row) {
    switch (target.State()) {
        case CureTarget::Entry::Gone:
            ReportLeftAlone(scan, row, kTextFileGone);
            return false;
        case CureTarget::Entry::Replaced:
            ReportLeftAlone(scan, row, kTextFileReplaced);
            return false;
        case CureTarget::Entry::Link:
            ReportLeftAlone(scan, row, kTextThroughLink);
            return false;
        case CureTarget::Entry::Unknown:  // each cure then fails as it would on the file
        case CureTarget::Entry::Same:
            break;
    }
    // The same file cured or changed meanwhile (also through another row of it) holds this
    // virus no longer. A file that cannot be read at all goes on: it can still be removed.
    if (target.IsOpen() && target.Found().result == SCAN_ACCESS_ERROR) {
        return false;
    }
    if (target.IsOpen() && target.Found().result != virusIndex) {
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
    // Only the file the scan found infected is touched, and only while it still holds the
    // virus: not another file put under its name, nor the same file cured already.
    const CureTarget target(path, row->id);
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
