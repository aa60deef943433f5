#pragma once

#include <string>
#include <string_view>

#include "scan/scan_run.h"

// The two passes of the directory walk over the tree under `folder`. Candidates are files
// whose name ends in ".exe" or ".com", ASCII case ignored, and, where the scan looks inside
// archives, files named as archives (inside/archive_names.h); folders are walked depth-first in
// the order the system lists them. Below the chosen folder (which may itself be a link),
// symbolic links are neither entered nor listed unless the scan follows links; then they are
// followed, but no folder is entered twice in one walk. Folders on pseudo file systems (proc,
// sysfs and the like) are not entered from another file system. Folders the scan excludes (by
// name, or as another file system) are not entered either. Both passes read the scan's flag at
// every folder entry and end the whole walk once it is cleared.

// Whether a file of this name is a candidate: it ends in ".exe" or ".com", ASCII case ignored.
bool IsCandidate(std::string_view name);

// Adds the number of candidate files to the scan's file counter: an archive counts as one,
// unopened.
void CountFiles(ScanRun& scan, std::string folder);

// Matches every candidate in walk order, and reports each file's row, progress position and
// counters in one update; an archive gives a row for each program member, at its place in the
// walk. A folder below `folder` that cannot be listed, and what in an archive could not be
// checked, get rows of their own, which no counter counts. Rows are appended at index: files
// plus uncounted rows before them.
void ScanFolder(ScanRun& scan, std::string folder);
