#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace engine {

// How one thread waits for another to make a condition true when the wait is mostly short: it
// spins for a bounded while, then sleeps. Waking a sleeping thread costs tens of microseconds,
// more than reading or matching a block, so the waits between the blocks of a stream are best
// spun through; a longer wait (no stream to read, a slow disk) sleeps and costs nothing.
//
// One thread waits on a signal at a time. The condition must be made of std::atomic values
// stored and loaded in the default, sequentially consistent order: the waiter announces its
// sleep before its last look at the condition, the notifier looks for that announcement after
// making the condition true, and in one total order at least one of the two sees the other's
// store, so a wake-up is never lost.
class WakeSignal {
  public:
    explicit WakeSignal(std::chrono::microseconds spinLimit) : spinLimit_(spinLimit) {}

    template <typename Ready>
    void Wait(const Ready& ready) {
        if (SpinUntil(ready)) {
            return;
        }
        std::unique_lock lock(mutex_);
        sleeping_.store(true);
        while (!ready()) {
            wake_.wait(lock);
        }
        sleeping_.store(false);
    }

    // Called after making the condition true. A waiter that is still spinning sees the change
    // by itself, so only a sleeping one costs a system call.
    void Notify() {
        if (sleeping_.load()) {
            // Taking the mutex waits until the waiter is inside wait(), where notify reaches it.
            const std::lock_guard lock(mutex_);
            wake_.notify_one();
        }
    }

  private:
    template <typename Ready>
    bool SpinUntil(const Ready& ready) const {
        // The quickest hand-overs are caught on the processor alone.
        for (int i = 0; i < kQuickLooks; ++i) {
            if (ready()) {
                return true;
            }
            Pause();
        }
        // Beyond that the spin yields: when other work crowds the processors, the thread waited
        // for may be queued behind this one, and a spin that kept the processor would only
        // delay it.
        const auto deadline = std::chrono::steady_clock::now() + spinLimit_;
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }

    static constexpr int kQuickLooks = 64;

    const std::chrono::microseconds spinLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> sleeping_{false};
};

}  // namespace engine
