#include "cure/cure_file.h"

#include "cure/cure_endings.h"
#include "cure/cure_target.h"
#include "cure/dos_cures.h"
#include "cure/pe_cure.h"
#include "engine/signatures.h"
#include "scan/program_texts.h"

namespace {

// Tells the user why a cure that was asked for did nothing: the file is no longer what the scan
// found. The notice is one line, so that the command line can print it as one.
void ReportNotActed(ScanRun& scan, const RowRef& row, const char* why, const std::string& path) {
    scan.report->SetItemStatus(row, CureOutcome::Unchanged,
                               std::string(why) + kTextCureCancelled + path);
}

// Whether the cure may go on; if not, the user has been told why.
bool StillTheScannedFile(ScanRun& scan, const CureTarget& target, int virusIndex,
                         const std::string& path, const RowRef& row) {
    switch (target.State()) {
        case CureTarget::Entry::Gone:
            ReportNotActed(scan, row, kTextFileGone, path);
            return false;
        case CureTarget::Entry::Replaced:
            ReportNotActed(scan, row, kTextFileReplaced, path);
            return false;
        case CureTarget::Entry::Link:
            ReportNotActed(scan, row, kTextThroughLink, path);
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
        ReportNotActed(scan, row, kTextFileChanged, path);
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
    if (!StillTheScannedFile(scan, target, virusIndex, path, row)) {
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
