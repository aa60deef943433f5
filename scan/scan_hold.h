#pragma once

#include <condition_variable>
#include <mutex>

// Holds the worker while the Stop question is up. The worker passes WaitWhileHeld() at safe
// points only (before each update of the window), so it is never stopped while it holds a lock
// or waits for the window.
class ScanHold {
  public:
    void Hold();
    void Release();
    void WaitWhileHeld();

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};
