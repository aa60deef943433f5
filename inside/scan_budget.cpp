/*
 * Keeps one halt state for a whole reading: the first cause to be noticed, Stop or the byte limit,
 * sticks and ends it.
 */
#include "inside/scan_budget.h"

namespace inside {

bool ScanBudget::Running() {
    if (halt_ == Halt::None && options_.running != nullptr &&
        !options_.running->load(std::memory_order_relaxed)) {
        halt_ = Halt::Stopped;
    }
    return halt_ == Halt::None;
}

bool ScanBudget::Account(std::size_t bytes) {
    expanded_ += bytes;
    // Exactly maxBytes still passes; one byte more halts.
    if (halt_ == Halt::None && expanded_ > options_.limits.maxBytes) {
        halt_ = Halt::LimitReached;
    }
    return Running();
}

bool ScanBudget::Halted(const MemberPath& where) {
    // A Stop halts without a report.
    if (halt_ == Halt::LimitReached && !limitReported_) {
        limitReported_ = true;
        Report(where, ScanResult::Failed(NotCheckedReason::LimitReached));
    }
    return halt_ != Halt::None;
}

}  // namespace inside
