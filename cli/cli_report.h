#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "cli/console.h"
#include "cli/row_lines.h"
#include "scan/scan_report.h"

// Which of the lines are written, and how.
struct LineChoice {
    LineFormat format{OutputFormat::Text, false};
    bool rows = true;           // the row lines
    bool infectedOnly = false;  // of those, only the rows whose status is not "OK"
    bool counters = true;       // the five counter lines
    // Every row line is written out at once, not only those whose status is not "OK": for a
    // reader that follows the output line by line, and for a terminal.
    bool flushEveryRow = false;
};

// What the command line makes of a scan's report: every row and every cure's outcome becomes a
// line on stdout (each finding written out as soon as it is made), a cure that did nothing says why
// on stderr, the labels are kept for the closing counters, and the progress goes to the console's
// progress line when it shows one.
class CliReport : public ScanReport {
  public:
    CliReport(Console& console, const LineChoice& lines) : console_(console), lines_(lines) {}

    void SetDlgItemInt(ControlId id, std::uint32_t value) override;
    void SetDlgItemText(ControlId id, std::string_view text) override;
    void SetProgressRange(std::uint32_t upper) override;
    void SetProgressPos(std::uint32_t pos) override;
    void AddFileResult(const FileUpdate& update) override;
    void AddFolderResult(const RowRef& row) override;
    void AddUncheckedResult(const RowRef& row) override;
    void SetItemStatus(const RowRef& row, CureOutcome outcome, std::string_view notice) override;
    void SetTimer() override;
    void KillTimer() override;

    // The five counters, as the window shows them.
    void WriteCounters();
    // 1 when a file was found infected; otherwise 2 when a file or folder could not be read;
    // otherwise 0.
    int ExitStatus() const;

  private:
    void WriteRowLine(const ResultRow& row, LineCause cause);
    void ShowProgress(const ResultRow& row, std::uint32_t done);
    std::uint32_t Label(ControlId id) const;

    Console& console_;
    LineChoice lines_;
    std::map<ControlId, std::uint32_t> labels_;
    std::chrono::steady_clock::time_point timerStart_;
    std::uint32_t secondsElapsed_ = 0;
    bool foundInfected_ = false;
    bool hadAccessError_ = false;
    std::string line_;  // reused for every row line
};
