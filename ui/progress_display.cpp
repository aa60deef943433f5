/*
 * Turns file positions into bar steps and decides when they reach the bar. SetRange() fixes the
 * steps per file and the maximum that later positions use, so it must come before them. From
 * StartScan() the bar stays busy until a held position arrives or the scan ends; meanwhile
 * SetRange() only records the maximum. A new held position replaces the last.
 */
#include "ui/progress_display.h"

#include <QAccessible>
#include <QProgressBar>
#include <algorithm>
#include <climits>

#include "scan/scan_report.h"

namespace {

constexpr const char* kTextProgressName = "Ход проверки";
constexpr const char* kTextScanRuns = "Идёт проверка";
constexpr const char* kTextScanEnded = "Проверка завершена";
constexpr const char* kTextScanStopped = "Проверка прервана";

// The bar counts in int.
int BarValue(std::uint64_t value) {
    // Compared in 64 bits, so 3000000000 becomes INT_MAX, not a negative number.
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

}  // namespace

ProgressDisplay::ProgressDisplay(QProgressBar& bar) : bar_(bar) {
    bar_.setAccessibleName(QString::fromUtf8(kTextProgressName));
}

void ProgressDisplay::Describe(const char* state) {
    bar_.setAccessibleDescription(QString::fromUtf8(state));
    QAccessibleEvent changed(&bar_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void ProgressDisplay::StartScan() {
    held_.reset();
    busy_ = true;
    bar_.setTextVisible(false);
    bar_.setRange(0, 0);
    Describe(kTextScanRuns);
}

void ProgressDisplay::EndScan(bool stopped) {
    held_.reset();
    busy_ = false;
    bar_.setRange(0, maximum_);
    bar_.setValue(0);
    const char* state = stopped ? kTextScanStopped : kTextScanEnded;
    bar_.setFormat(QString::fromUtf8(state));
    bar_.setTextVisible(true);
    Describe(state);
}

void ProgressDisplay::SetRange(std::uint32_t upper) {
    held_.reset();
    // Up to 8388607 files get 256 steps each; one more would overflow an int, so each file then
    // counts one step.
    stepsPerFile_ = upper <= INT_MAX / kStepsPerFile ? kStepsPerFile : 1;
    // At least 1: with no files, a range of 0 to 0 would look busy.
    maximum_ = std::max(BarValue(std::uint64_t{upper} * stepsPerFile_), 1);
    if (!busy_) {
        bar_.setRange(0, maximum_);
    }
}

void ProgressDisplay::SetPos(std::uint32_t pos) {
    held_.reset();
    Show(BarPos(pos));
}

void ProgressDisplay::Hold(std::uint32_t pos) {
    HoldWithin(pos, 0);
}

void ProgressDisplay::HoldWithin(std::uint32_t pos, std::uint32_t part) {
    held_ = BarPos(pos, part);
    if (busy_) {
        // A file has been examined: from here the bar tells how far the scan is.
        busy_ = false;
        bar_.setRange(0, maximum_);
    }
}

int ProgressDisplay::BarPos(std::uint32_t pos, std::uint32_t part) const {
    // Multiplied before dividing, to keep the fraction: at pos 3, halfway through the file, 768 +
    // 128 = 896 at 256 steps a file.
    return BarValue(std::uint64_t{pos} * stepsPerFile_ + part * stepsPerFile_ / kFileProgressParts);
}

void ProgressDisplay::Show(int value) {
    // Qt ignores a value past the range instead of filling the bar.
    bar_.setValue(std::min(value, bar_.maximum()));
}

void ProgressDisplay::ShowHeld() {
    if (held_) {
        Show(*held_);
        held_.reset();
    }
}
