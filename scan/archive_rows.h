#pragma once

#include "engine/scan_file.h"
#include "scan/scan_run.h"

// Reads the archive file that the walk saw and opened, `file` (OpenSeenFile), with the scan's
// limits and Stop, closes it, and reports a row for each program member it holds, and for
// whatever in it could not be checked, in archive order; a file that could not be opened is one
// such row. `archive` holds the archive file's path and how the walk reached it; the archive
// counts as one step of the progress bar.
void ScanArchiveAt(ScanRun& scan, const OpenedForScan& file, ResultRow archive);
