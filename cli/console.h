#pragma once

#include <chrono>
#include <string>
#include <string_view>

// The command line's two outputs. The results go to stdout through a large buffer, written out
// in big pieces unless a line is flushed as soon as it is written. On a terminal, stderr carries
// one progress line that is redrawn in place and kept from mixing with results that go to the
// same terminal.
class Console {
  public:
    explicit Console(bool showProgress);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool ShowsProgress() const { return showProgress_; }
    bool StdoutIsTerminal() const { return stdoutIsTerminal_; }

    void Write(std::string_view text);
    // Writes `text` and everything buffered before it out now: a line someone waits for, or one
    // that must survive the process being killed.
    void WriteNow(std::string_view text);
    // True when the progress line may be redrawn: at most ten times a second.
    bool ProgressDue();
    // Draws "<counter>  <folder>": the counter whole, and as much of the end of the folder's
    // path as fits in the rest of one row.
    void ShowProgress(std::string_view counter, std::string_view folder);
    // One message line on stderr (WriteErrorLine), clear of the progress line.
    void WriteError(std::string_view message);
    // Writes out what is buffered now (a cure's line must not wait). False once stdout has
    // failed to take something, now or before.
    bool Flush();
    // Removes the progress line and writes out what is buffered. False when stdout could not
    // take everything, with errno telling why.
    bool Finish();

  private:
    void FlushOutput();
    void DrawProgress();
    void ClearProgress();

    std::string buffer_;
    std::string progress_;  // the progress line as last drawn, to draw again after results
    bool showProgress_;
    bool stdoutIsTerminal_;
    bool progressShown_ = false;
    int writeError_ = 0;
    std::chrono::steady_clock::time_point nextProgress_;
};

// Writes "talmoro-scan: <message>" as one line on stderr. Messages name paths and arguments,
// which may hold any byte: on a terminal the message is escaped as names on stdout are.
void WriteErrorLine(std::string_view message);
