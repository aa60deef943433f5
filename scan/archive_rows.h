#pragma once

#include <string_view>

#include "engine/scan_file.h"
#include "inside/member_report.h"
#include "scan/scan_run.h"

// Opens the archive file that the walk saw as the entry `name` of the open folder `dirFd`, as
// a program is opened, and reports its rows as ReportOpenedArchive does.
void ScanArchiveAt(ScanRun& scan, int dirFd, const char* name, const SeenFile& seen,
                   ResultRow archive);

// Reads the archive file opened as `file` (by OpenSeenFile; fd -1: it could not be opened, and
// why) with the scan's limits and Stop, and reports a row for each program member it holds, and
// for whatever in it could not be checked, in archive order, as it reads them. `archive` holds
// the archive file's path and how the walk reached it; the archive counts as one step of the
// progress bar.
void ReportOpenedArchive(ScanRun& scan, const OpenedForScan& file, std::string_view name,
                         ResultRow archive);

// The reading alone, on any thread: tells `members` what ReportOpenedArchive makes rows of, and
// closes the file.
void ReadArchive(const ScanRun& scan, const OpenedForScan& file, std::string_view name,
                 inside::MemberReport& members);
