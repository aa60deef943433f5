/*
 * Turns a scan's result, then a cure's outcome, into what the row shows.
 */
#include "scan/scan_report.h"

RowResult RowResult::Of(const ScanResult& scan) {
    // Tested before `found`, so an unchecked file keeps its reason and isn't shown as clean.
    if (scan.Unchecked()) {
        return Unchecked(scan.why);
    }
    return scan.found == SCAN_CLEAN ? RowResult{} : Infected(scan.found);
}

RowResult AfterCure(const RowResult& before, CureOutcome outcome) {
    switch (outcome) {
        case CureOutcome::Cured:
            return {RowOutcome::Cured, before.virus, {}};
        case CureOutcome::Deleted:
            return {RowOutcome::Deleted, before.virus, {}};
        case CureOutcome::AccessError:
            return {RowOutcome::CureFailed, before.virus, {}};
        // The row keeps its earlier result whole.
        case CureOutcome::Unchanged:
            break;
    }
    return before;
}
