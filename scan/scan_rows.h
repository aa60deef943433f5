#pragma once

#include <string>
#include <vector>

#include "engine/scan_result.h"
#include "platform/file_id.h"
#include "scan/scan_run.h"

// The rows a scanning pass reports, each after the hold, with the counters it moves. Worker
// thread only. Rows are appended: a row's index is the number of rows before it.

// The row of one examined file with its scan result: progress position, row, infected label
// (infected files only) and checked label, in one update. `id` and `origin` say which file it
// was and how it was reached.
void ReportFile(ScanRun& scan, std::string path, const ScanResult& result,
                const platform::FileId& id, const FileOrigin& origin);

// The row of a member of the archive file `archive` (its path, identity and origin), or of the
// archive itself where `members` is empty. A member checked counts as an examined file, at the
// archive's progress position; what could not be checked moves no counter.
void ReportMember(ScanRun& scan, const ResultRow& archive, std::vector<std::string> members,
                  const ScanResult& result);

// The row of a folder that could not be listed, and why. It says what was not examined, so it
// moves neither a counter nor the progress bar.
void ReportUnlistableFolder(ScanRun& scan, std::string path, const NotChecked& why);
