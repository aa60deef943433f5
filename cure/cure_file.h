#pragma once

#include <string>

#include "scan/scan_window.h"

// Cures the file `path` of the virus `virusIndex` (0..5) and writes the outcome into `row`'s
// status and the cure counters of g_hDlg. `path` is the row's own bytes; the row also carries
// the identity of the file the scan examined, and only that file is changed or removed.
void CureFile(const std::string& path, int virusIndex, const RowRef& row);
