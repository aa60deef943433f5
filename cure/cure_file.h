#pragma once

#include <string>

#include "scan/scan_run.h"

// Cures the file `path` of the virus `virusIndex` (0..5) and reports the outcome for `row` and
// the cure counters of `scan`. `path` is the row's own bytes; the row also carries the identity
// of the file the scan examined, and only that file is changed or removed. A cure that cannot
// act because the file is no longer the one the scan found reports Unchanged with the reason,
// and so does a row of an archive's member, which is never cured.
void CureFile(ScanRun& scan, const std::string& path, int virusIndex, const RowRef& row);
