#include "ui/progress_display.h"

#include <QAccessible>
#include <QProgressBar>
#include <algorithm>
#include <climits>

namespace {

constexpr const char* kTextProgressName = "Ход проверки";
constexpr const char* kTextScanRuns = "Идёт проверка";
constexpr const char* kTextScanEnded = "Проверка завершена";

// The bar counts in int.
int BarValue(std::uint32_t value) {
    return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

}  // namespace

ProgressDisplay::ProgressDisplay(QProgressBar& bar) : bar_(bar) {
    bar_.setAccessibleName(QString::fromUtf8(kTextProgressName));
}

void ProgressDisplay::AnnounceScan(bool running) {
    bar_.setAccessibleDescription(QString::fromUtf8(running ? kTextScanRuns : kTextScanEnded));
    QAccessibleEvent changed(&bar_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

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
