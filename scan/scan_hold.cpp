/*
 * Makes WaitWhileHeld() block between Hold() and Release().
 */
#include "scan/scan_hold.h"

void ScanHold::Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void ScanHold::Release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

void ScanHold::WaitWhileHeld() {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, and again after spurious wake-ups.
    released_.wait(lock, [this] { return !held_; });
}
