#include "ui/progress_display.h"

#include <QProgressBar>
#include <algorithm>
#include <climits>

namespace {

// The bar counts in int.
int BarValue(std::uint32_t value) {
    return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

}  // namespace

ProgressDisplay::ProgressDisplay(QProgressBar& bar) : bar_(bar) {}

void ProgressDisplay::SetRange(std::uint32_t upper) {
    held_.reset();
    // Qt shows a busy bar for 0 to 0.
    bar_.setRange(0, std::max(BarValue(upper), 1));
}

void ProgressDisplay::SetPos(std::uint32_t pos) {
    held_.reset();
    Show(pos);
}

void ProgressDisplay::Show(std::uint32_t pos) {
    // Qt ignores a value past the range instead of filling the bar.
    bar_.setValue(std::min(BarValue(pos), bar_.maximum()));
}

void ProgressDisplay::ShowHeld() {
    if (held_) {
        Show(*held_);
        held_.reset();
    }
}
