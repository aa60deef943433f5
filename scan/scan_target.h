#pragma once

#include <string>

#include "scan/scan_run.h"

// A path named by the user rather than found by the walk: a folder is walked as the window's
// scan walks its folder; a regular file is scanned whatever its name (the user asked for it),
// and read as an archive where its name is one's and the scan looks inside archives.
// A missing path or anything else (a device, a FIFO) is an access-error row and is never
// opened; a folder that cannot be listed is a folder row.

// Reports the path's rows while the scan runs.
void ScanTarget(ScanRun& scan, const std::string& path);
