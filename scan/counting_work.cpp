/*
 * Passes folders between walking threads under one mutex: Give() queues a folder and wakes one
 * waiter, and Take() blocks until one is queued or every walker waits.
 */
#include "scan/counting_work.h"

#include <utility>

void CountingWork::Give(FolderStack::Subtree subtree) {
    {
        const std::lock_guard lock(mutex_);
        queued_.push_back(std::move(subtree));
        Retell();
    }
    ready_.notify_one();
}

std::optional<FolderStack::Subtree> CountingWork::Take() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    Retell();
    if (waiting_ == walkers_ && queued_.empty()) {
        ready_.notify_all();
    }
    ready_.wait(lock, [this] { return !queued_.empty() || waiting_ == walkers_; });
    // Empty here means every walker waits. The thread leaves without lowering waiting_, so the
    // condition stays true for the others as they wake.
    if (queued_.empty()) {
        return std::nullopt;
    }
    std::optional<FolderStack::Subtree> subtree(std::move(queued_.back()));
    queued_.pop_back();
    --waiting_;
    Retell();
    return subtree;
}

void CountingWork::LeaveOut() {
    {
        const std::lock_guard lock(mutex_);
        --walkers_;
    }
    ready_.notify_all();
}

void CountingWork::Retell() {
    wanted_.store(static_cast<int>(waiting_) - static_cast<int>(queued_.size()),
                  std::memory_order_relaxed);
}
