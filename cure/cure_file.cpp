#include "cure/cure_file.h"

#include "cure/cure_endings.h"
#include "cure/cure_target.h"
#include "cure/dos_cures.h"
#include "cure/pe_cure.h"
#include "engine/signatures.h"
#include "scan/scan_state.h"

namespace {

// Tells the user why a cure that was asked for did nothing: the file is no longer what the scan
// found. The notice is one line, so that the command line can print it as one.
void ShowNotActed(const char* why, const std::string& path) {
    g_hDlg->ShowNotice(std::string(why) + ", лечение отменено: " + path);
}

// Whether the cure may go on; if not, the user has been told why.
bool StillTheScannedFile(const CureTarget& target, int virusIndex, const std::string& path) {
    switch (target.State()) {
        case CureTarget::Entry::Gone:
            ShowNotActed("Файл удалён или переименован после проверки", path);
            return false;
        case CureTarget::Entry::Replaced:
            ShowNotActed("Файл заменён другим после проверки", path);
            return false;
        case CureTarget::Entry::Link:
            ShowNotActed("Путь ведёт к файлу через ссылку", path);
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
        ShowNotActed("Файл изменён после проверки", path);
        return false;
    }
    return true;
}

}  // namespace

void CureFile(const std::string& path, int virusIndex, const RowRef& row) {
    if (virusIndex < 0 || virusIndex >= kVirusCount) {
        return;
    }
    // Only the file the scan found infected is touched, and only while it still holds the
    // virus: not another file put under its name, nor the same file cured already.
    const CureTarget target(path, row->id);
    if (!StillTheScannedFile(target, virusIndex, path)) {
        return;
    }
    switch (virusIndex) {
        case 0:
            CureComVirus(target, row);
            break;
        case 1:
        case 2:
            DeleteIncurable(target, row);
            break;
        case 3:
            CureCompanion(target, row);
            break;
        case 4:
            CureParasitic(target, row);
            break;
        default:
            CureWin9xVirus(target, row);
            break;
    }
}
