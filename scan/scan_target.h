#pragma once

#include <string>

// A path named by the user rather than found by the walk: a folder is walked as the window's
// scan walks its folder; anything else is scanned as one file whatever its name (the user
// asked for it). A missing path, or a folder that cannot be listed, is one access-error row.

// Adds the number of rows the path will give to g_wFiles. Never looks at g_bScanning.
void CountTarget(const std::string& path);

// Sends the path's rows to g_hDlg while g_bScanning holds; rows are appended at g_wFiles.
void ScanTarget(const std::string& path);
