#pragma once

#include <atomic>

// Holds the worker while the Stop question is up. The worker passes WaitWhileHeld() at safe
// points only (before each update of the window), so it is never stopped while it holds a lock
// or waits for the window. Passing it costs one load while nothing is held.
class ScanHold {
  public:
    void Hold() { held_.store(true); }
    void Release() {
        held_.store(false);
        held_.notify_all();
    }
    void WaitWhileHeld() const { held_.wait(true); }

  private:
    std::atomic<bool> held_{false};
};
