#pragma once

#include <optional>
#include <string>

#include "cli/cli_options.h"

// The quarantine folder that the options choose: --quarantine-dir, or the user's own; none
// with --no-quarantine. An empty folder when the user's own cannot be found (no HOME).
std::optional<std::string> ChosenQuarantine(const CliOptions& options);

// Lists, restores from or purges the quarantine in `folder`, as the options ask; the exit
// status (2 when the action was refused or failed).
int RunQuarantineAction(const CliOptions& options, const std::string& folder);
