#pragma once

#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "scan/scan_run.h"
#include "scan/scan_target.h"

// A path of the command line: "-" is standard input, read as one file; any other path is a
// target of the scan (scan/scan_target.h). A file named "-" is reached as "./-".

inline constexpr std::string_view kStdinPath = "-";

// Reports the path's rows through `targets` while the scan runs. Standard input is matched as a
// stream, as it arrives, after the rows of the paths before it, and its row is named "-"; it is
// not listed when a stop cuts its reading short.
void ScanPath(ScanRun& scan, TargetScan& targets, const std::string& path);

// Why the paths of the command line cannot all be read: standard input named twice, or both as
// a path and as the list. Empty when they can.
std::string StdinConflict(const CliOptions& options);

// Why standard input cannot be read as a path of the list: it is the list itself, or it was
// named before (`namedBefore`). Empty when it can.
std::string ListedStdinConflict(const CliOptions& options, bool namedBefore);
