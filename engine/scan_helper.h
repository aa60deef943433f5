#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace engine {

// A second thread that one scanning thread can have work beside it on the same task (the chunks
// of a large file). Its thread starts with the first task and sleeps between tasks.
class ScanHelper {
  public:
    enum class Use {
        // Only when the process may run on more than one processor: on one, a second thread
        // would only take turns with the first.
        WhenProcessorsAllow,
        Always,
    };

    explicit ScanHelper(Use use = Use::WhenProcessorsAllow) : use_(use) {}
    ScanHelper(const ScanHelper&) = delete;
    ScanHelper& operator=(const ScanHelper&) = delete;

    // Runs `work` on the calling thread and, if the helper's thread is free to take it up before
    // the caller is done, on that thread at the same time; returns once `work` runs nowhere. So
    // `work` shares the task out itself, and may run twice at once, or once. One caller at a
    // time. Without a thread (one processor, or none could be started) it runs on the caller.
    void RunBeside(const std::function<void()>& work);

  private:
    bool HasThread();
    void Serve(const std::stop_token& stop);

    const Use use_;
    bool tried_ = false;
    std::mutex mutex_;
    std::condition_variable_any posted_;
    std::condition_variable idle_;
    const std::function<void()>* work_ = nullptr;  // posted, not yet taken up
    bool helping_ = false;
    // Last, so that it stops and is joined before the members it uses go.
    std::jthread thread_;
};

}  // namespace engine
