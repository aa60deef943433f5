#pragma once

#include <cstdint>
#include <optional>

class QProgressBar;

// The progress bar as the scan drives it, with the platform bar's rules: a range of 0 to 0 is
// an empty bar and a position past the range a full one. It is named for screen readers, and
// its description says whether a scan runs.
//
// A walk can take minutes before it meets its first candidate (on a cold disk, or a tree of
// many folders and no programs); until then the bar is Qt's busy one, so that the window is seen
// to be working. At the end the bar says in its text whether the scan finished or was stopped.
//
// Positions count files; the bar counts in finer steps, so that it moves within a file that
// takes long to read (a large archive).
class ProgressDisplay {
  public:
    // The bar's steps per file, where the range leaves room for them in an int; a larger range
    // has one step a file.
    static constexpr std::uint32_t kStepsPerFile = 256;

    explicit ProgressDisplay(QProgressBar& bar);

    // Shown at once; a held position is dropped.
    void SetRange(std::uint32_t upper);
    void SetPos(std::uint32_t pos);
    // A file's position, held until ShowHeld(), which the window calls at display rate: the bar
    // repaints itself at once whenever its position moves by a pixel, which in a scan of small
    // files is every file or two.
    void Hold(std::uint32_t pos);
    // The same, `part` of kFileProgressParts through the file at `pos`.
    void HoldWithin(std::uint32_t pos, std::uint32_t part);
    void ShowHeld();
    // A scan has begun: the bar is busy until a file's position comes, and assistive tools
    // are told that a scan runs.
    void StartScan();
    // The scan has ended, `stopped` by the user or at its end: the bar, empty again, says which
    // in its text and its description, and assistive tools are told.
    void EndScan(bool stopped);

  private:
    // `part` of a file past `pos`, in the bar's steps.
    int BarPos(std::uint32_t pos, std::uint32_t part = 0) const;
    void Show(int value);

    void Describe(const char* state);

    QProgressBar& bar_;
    std::optional<int> held_;  // in the bar's steps
    bool busy_ = false;
    // The range to show once the bar is no longer busy, in the bar's steps.
    int maximum_ = 1;
    std::uint32_t stepsPerFile_ = 1;
};
