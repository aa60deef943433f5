#pragma once

#include <cstdint>
#include <optional>

class QProgressBar;

// The progress bar as the scan drives it, with the platform bar's rules: a range of 0 to 0 is
// an empty bar and a position past the range a full one.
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

  private:
    void Show(std::uint32_t pos);

    QProgressBar& bar_;
    std::optional<std::uint32_t> held_;
};
