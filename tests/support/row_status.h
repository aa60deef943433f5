#pragma once

#include <string>
#include <string_view>

#include "scan/scan_report.h"

// A row's status text, as the window and the command line show it.
std::string StatusOf(const ResultRow& row);

// The state of a row that shows `text`, for tables of rows written as the user sees them: every
// state a row can take is tried, so a text no row can show fails the test. A row that could not
// be examined gets no particular reason.
RowResult ResultShownAs(std::string_view text);
