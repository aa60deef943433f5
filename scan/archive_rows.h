#pragma once

#include <string_view>

#include "engine/scan_file.h"
#include "inside/member_report.h"
#include "scan/scan_run.h"

// Reads the archive file that the walk saw and opened, `file` (OpenSeenFile; fd -1: it could
// not be opened, and why), with the scan's limits and Stop, and reports a row for each program
// member it holds, and for whatever in it could not be checked, in archive order, as it reads
// them, and the progress through it. `archive` holds the archive file's path and how the walk
// reached it; the archive counts as one step of the progress bar.
void ScanArchiveAt(ScanRun& scan, const OpenedForScan& file, ResultRow archive);

// The reading alone, on any thread: tells `members` what ScanArchiveAt makes rows of, and
// closes the file. `name` is the file's name, which says whether it is an archive or a disk
// image.
void ReadArchive(const ScanRun& scan, const OpenedForScan& file, std::string_view name,
                 inside::MemberReport& members);
