#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "scan/scan_report.h"

// Why a row line is written: the scan listed the file, the scan could not list a folder, or a
// cure gave the file a new status.
enum class LineCause { Scanned, Unlistable, Cured };

// The five counters as the window shows them at the end.
struct CounterValues {
    std::uint32_t checked = 0;
    std::uint32_t infected = 0;
    std::uint32_t cured = 0;
    std::uint32_t deleted = 0;
    std::uint32_t seconds = 0;
};

// The version of the JSON Lines' schema, which every object carries as "version". It grows
// when a field changes its meaning or goes away; new fields and values leave it alone.
inline constexpr int kJsonSchemaVersion = 1;

// Writes row lines and the counters in the chosen format.
class LineFormat {
  public:
    // `escapeNames`: names go to a terminal and are shown escaped (the text formats only).
    // `reasons`: a text line of a file or folder that could not be examined ends with a third
    // field, why (JSON always says it).
    LineFormat(OutputFormat format, bool escapeNames, bool reasons = false)
        : format_(format), escapeNames_(escapeNames), reasons_(reasons) {}

    // Appends the line of `row` with its current state.
    void AppendRow(std::string& out, const ResultRow& row, LineCause cause) const;
    void AppendCounters(std::string& out, const CounterValues& counters) const;

  private:
    OutputFormat format_;
    bool escapeNames_;
    bool reasons_;
};

// The stable ASCII name of a row's state: ok, infected, access_error, cured or deleted.
const char* StatusCode(const RowResult& result);
