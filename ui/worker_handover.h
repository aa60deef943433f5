#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/file_ops.h"

// Carries calls from other threads over to the thread this object lives in (the interface
// thread), and carries them out there one at a time, in the order they were made.
//
// A scan of small files makes a call for every file, and waking the interface thread costs far
// more than carrying out such a call: so a caller may Post() a call and go on at once, and the
// interface thread carries out what has been posted in one run at display rate. A call whose
// result the caller needs, or that must not be overtaken by what the caller does next, is made
// with Call(), which carries out the queue at once and returns when the call has run. The
// interface thread is woken through a descriptor that its event loop watches and by a timer of
// its own, so calls are carried out in any event loop of that thread, modal ones included.
class WorkerHandover : public QObject {
  public:
    // Posted calls wait at most about `interval` for the interface thread. `runEnd` (may be
    // empty) runs on the interface thread at the end of every run that carried out calls: what
    // the calls changed can be shown there, once for the whole run. Once `maxQueued` calls wait,
    // a caller's Post() waits like Call(): a worker far ahead of the interface thread would
    // otherwise fill the memory and delay what it shows.
    explicit WorkerHandover(std::chrono::milliseconds interval, std::function<void()> runEnd = {},
                            std::size_t maxQueued = 65536);
    WorkerHandover(const WorkerHandover&) = delete;
    WorkerHandover& operator=(const WorkerHandover&) = delete;
    // Every caller must have returned by now.
    ~WorkerHandover() override;

    // Queues `call` and returns, mostly at once; dropped once Close() has been called. Never
    // call it from the interface thread.
    void Post(std::function<void()> call);
    // Queues `call` and returns when it has run; returns without running it once Close() has
    // been called. Never call it from the interface thread.
    void Call(std::function<void()> call);
    // Interface thread: carries out the calls queued so far, so that what it does next comes
    // after them.
    void Drain();
    // Interface thread: from now on calls are dropped, those queued and waiting included.
    void Close();

  private:
    struct Queued {
        std::function<void()> run;
        // The waiting caller's flag, set once the call has run; null for a posted call.
        bool* ran;
    };

    void Queue(std::function<void()> call, bool wait);
    // With the mutex held: makes sure that something carries out what is queued.
    void WakeLocked(bool now);
    // Interface thread: the wake descriptor became readable.
    void Woken();

    const std::function<void()> runEnd_;
    const std::size_t maxQueued_;
    QTimer displayTick_;
    // An event counter that the interface thread's event loops poll. Unlike a posted event, it
    // stays readable until it is read, whatever the nesting of loops: a posted event was seen
    // left in Qt's queue, undelivered, by a loop nested in the delivery of another posted event,
    // with the worker waiting for it for good.
    const platform::UniqueFd wake_;
    QSocketNotifier wakeNotifier_;
    std::mutex mutex_;
    std::condition_variable ran_;
    std::deque<Queued> queue_;
    // Calls in the queue whose callers wait.
    std::size_t waiting_ = 0;
    // The display tick, or a wake that starts it, is on its way.
    bool tickPending_ = false;
    // A wake that carries out the queue at once is on its way.
    bool wakeRaised_ = false;
    bool closed_ = false;
};
