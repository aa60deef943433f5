#pragma once

#include <string>

// The two passes of the directory walk over the tree under `folder`. Candidates are files
// whose name ends in ".exe" or ".com", ASCII case ignored; folders are walked depth-first in
// the order the system lists them. Below the chosen folder (which may itself be a link),
// symbolic links are neither entered nor listed unless g_bFollowLinks is set; then they are
// followed, but no folder is entered twice in one walk. Folders on pseudo file systems (proc,
// sysfs and the like) are not entered from another file system. Both passes read g_bScanning
// at every folder entry and end the whole walk once it is cleared.

// Adds the number of candidate files to g_wFiles.
void CountFiles(std::string folder);

// Matches every candidate in walk order, and sends each file's row, progress position and
// counters to g_hDlg in one update. A folder below `folder` that cannot be listed gets a row of
// its own, which no counter counts. Rows are appended at index g_wFiles plus the folder rows
// before them.
void ScanFolder(std::string folder);
