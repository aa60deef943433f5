#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "scan/folder_stack.h"

// The folders that the threads sharing a counting pass hand to those of them that wait for
// work: a thread that enters a folder while another waits hands it on, with the tree below it,
// and takes what others hand on once its own walk is done. The pass is over when every thread
// waits and nothing is left.
class CountingWork {
  public:
    explicit CountingWork(unsigned walkers) : walkers_(walkers) {}

    // Whether a thread waits and no folder is there for it: read at every folder entry.
    bool Wanted() const { return wanted_.load(std::memory_order_relaxed) > 0; }
    void Give(FolderStack::Subtree subtree);
    // Waits for a folder; none once every thread waits and none is left.
    std::optional<FolderStack::Subtree> Take();
    // A thread that could not be started: the others end without waiting for it.
    void LeaveOut();
    // A folder could not be listed for want of a descriptor: the count is short.
    void RunShort() { short_ = true; }
    bool RanShort() const { return short_; }

  private:
    // With the mutex held.
    void Retell();

    std::mutex mutex_;
    std::condition_variable ready_;
    unsigned walkers_;
    unsigned waiting_ = 0;
    std::vector<FolderStack::Subtree> queued_;
    // waiting_ less the folders queued, for Wanted() to read without the lock.
    std::atomic<int> wanted_{0};
    std::atomic<bool> short_{false};
};
