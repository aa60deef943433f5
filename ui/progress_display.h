#pragma once

#include <cstdint>
#include <optional>

class QProgressBar;

// The progress bar as the scan drives it, with the platform bar's rules: a range of 0 to 0 is
// an empty bar and a position past the range a full one. It is named for screen readers, and
// its description says whether a scan runs.
class ProgressDisplay {
  public:
    explicit ProgressDisplay(QProgressBar& bar);

    // Shown at once; a held position is dropped.
    void SetRange(std::uint32_t upper);
    void SetPos(std::uint32_t pos);
    // Held until ShowHeld(), which the window calls at display rate: the bar repaints itself at
    // once whenever its position moves by a pixel, which in a scan of small files is every file
    // or two.
    void Hold(std::uint32_t pos) { held_ = pos; }
    void ShowHeld();
    // Tells assistive tools that a scan runs, or that it has ended: the bar itself is empty
    // again at the end, which says nothing.
    void AnnounceScan(bool running);

  private:
    void Show(std::uint32_t pos);

    QProgressBar& bar_;
    std::optional<std::uint32_t> held_;
};
