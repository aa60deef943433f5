#include "cure/cure_file.h"

#include "cure/cure_endings.h"
#include "cure/cure_target.h"
#include "cure/dos_cures.h"
#include "cure/pe_cure.h"

void CureFile(const std::string& path, int virusIndex, const RowRef& row) {
    const CureTarget target(path, row->id);
    // Only the file the scan found infected is touched, and only while it still holds the
    // virus: not another file put under its name, nor the same file cured already through a
    // second row (the walk lists a file twice when a linked folder leads to it again).
    if (target.Replaced() || (target.IsOpen() && !target.HoldsVirus(virusIndex))) {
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
        case 5:
            CureWin9xVirus(target, row);
            break;
        default:
            break;
    }
}
