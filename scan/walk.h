#pragma once

#include <string>

// The two passes of the directory walk over the tree under `folder`. Candidates are files
// whose full path ends in ".exe" or ".com", ASCII case ignored; folders are walked depth-first
// in enumeration order, links to folders included, except a link back to a folder on the
// current walk path. Both passes end at their next entry once g_bAbort is set.

// Adds the number of candidate files to g_wFiles. Never looks at g_bScanning.
void CountFiles(std::string folder);

// Matches every candidate in walk order while g_bScanning holds, and sends each file's row,
// progress position and counters to g_hDlg in one update. Rows are appended at index g_wFiles.
void ScanFolder(std::string folder);
