#include "engine/scan_helper.h"

#include <system_error>
#include <utility>

#include "platform/processors.h"

namespace engine {

bool ScanHelper::HasThread() {
    if (!tried_) {
        tried_ = true;
        if (use_ == Use::Always || platform::UsableProcessorCount() > 1) {
            try {
                thread_ = std::jthread([this](const std::stop_token& stop) { Serve(stop); });
            } catch (const std::system_error&) {
                // No thread to be had (a limit on threads or memory): the caller works alone.
            }
        }
    }
    return thread_.joinable();
}

void ScanHelper::RunBeside(const std::function<void()>& work) {
    if (!HasThread()) {
        work();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        work_ = &work;
    }
    posted_.notify_one();
    work();
    std::unique_lock lock(mutex_);
    // A helper that has not taken the work up by now never will.
    work_ = nullptr;
    idle_.wait(lock, [this] { return !helping_; });
}

void ScanHelper::Serve(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (posted_.wait(lock, stop, [this] { return work_ != nullptr; })) {
        const std::function<void()>* work = std::exchange(work_, nullptr);
        helping_ = true;
        lock.unlock();
        (*work)();
        lock.lock();
        helping_ = false;
        idle_.notify_one();
    }
}

}  // namespace engine
