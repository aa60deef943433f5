#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/row_lines.h"
#include "scan/scan_window.h"

// Which of the lines are written, and how.
struct LineChoice {
    LineFormat format{OutputFormat::Text, false};
    bool rows = true;           // the row lines
    bool infectedOnly = false;  // of those, only the rows whose status is not "OK"
    bool counters = true;       // the five counter lines
};

// The window of the command line: every status written to a row becomes a line on stdout,
// the labels are kept for the closing counters, and the progress goes to the console's
// progress line when it shows one.
class CliWindow : public ScanWindow {
  public:
    CliWindow(Console& console, const LineChoice& lines) : console_(console), lines_(lines) {}

    void SetDlgItemInt(ControlId id, std::uint32_t value) override;
    void SetDlgItemText(ControlId id, std::string_view text) override;
    void SetProgressRange(std::uint32_t upper) override;
    void SetProgressPos(std::uint32_t pos) override;
    void DeleteAllItems() override;
    void AddFileResult(const FileUpdate& update) override;
    void AddFolderResult(const RowRef& row) override;
    RowRef GetSelectionMark() override;
    void SetItemStatus(const RowRef& row, std::string_view status) override;
    std::vector<RowRef> RowsOfFile(const platform::FileId& id) override;
    void SetTimer() override;
    void KillTimer() override;
    bool AskOkCancel(std::string_view text, std::string_view caption, MessageIcon icon) override;
    // One line on stderr: nobody is there to press OK.
    void ShowNotice(std::string_view text) override;
    std::optional<std::string> BrowseForFolder(std::string_view title) override;

    // The five counters, as the window shows them.
    void WriteCounters();
    // The rows found infected, in row order.
    const std::vector<RowRef>& InfectedRows() const { return infectedRows_; }
    // 1 when a file was found infected; otherwise 2 when a file or folder could not be read;
    // otherwise 0.
    int ExitStatus() const;

  private:
    void WriteRowLine(const ResultRow& row, LineCause cause, std::string_view virus);
    void ShowProgress(const ResultRow& row, std::uint32_t done);
    std::uint32_t Label(ControlId id) const;

    Console& console_;
    LineChoice lines_;
    std::map<ControlId, std::uint32_t> labels_;
    std::uint32_t progressRange_ = 0;
    std::chrono::steady_clock::time_point timerStart_;
    std::uint32_t secondsElapsed_ = 0;
    bool foundInfected_ = false;
    bool hadAccessError_ = false;
    std::vector<RowRef> infectedRows_;
    std::string line_;  // reused for every row line
};
