#pragma once

#include <string>

// A path named by the user rather than found by the walk: a folder is walked as the window's
// scan walks its folder; a regular file is scanned whatever its name (the user asked for it).
// A missing path or anything else (a device, a FIFO) is an access-error row and is never
// opened; a folder that cannot be listed is a folder row.

// Adds the number of files the path will give to g_wFiles.
void CountTarget(const std::string& path);

// Sends the path's rows to g_hDlg while g_bScanning holds.
void ScanTarget(const std::string& path);
