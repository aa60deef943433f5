#pragma once

#include "engine/scan_file.h"
#include "scan/scan_run.h"

// Opens the archive file that the walk saw as the entry `name` of the open folder `dirFd`, as
// a program is opened, reads it with the scan's limits and Stop, and reports a row for each
// program member it holds, and for whatever in it could not be checked, in archive order.
// `archive` holds the archive file's path and how the walk reached it; the archive counts as
// one step of the progress bar.
void ScanArchiveAt(ScanRun& scan, int dirFd, const char* name, const SeenFile& seen,
                   ResultRow archive);
