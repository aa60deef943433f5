#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

// How long each side of a WorkerHandover waits actively before it sleeps or yields.
struct HandoverTiming {
    // The interface thread waits this long for the next call before it goes back to its
    // event loop; a worker that calls again within it is served without a wake-up.
    std::chrono::nanoseconds interfaceSpin = std::chrono::microseconds(200);
    // A caller waits this long for its call to be carried out before it sleeps.
    std::chrono::nanoseconds workerSpin = std::chrono::microseconds(200);
    // The longest run of calls the interface thread carries out at once: it then paints and
    // takes input before it serves the next ones.
    std::chrono::nanoseconds drainBudget = std::chrono::milliseconds(8);
};

// Carries calls from other threads over to the thread this object lives in (the interface
// thread), and lets each caller go on only once its call has been carried out.
//
// Waking a sleeping thread costs far more than a file's update, so while calls come fast
// neither side sleeps: the interface thread carries out a run of calls, waiting a moment for
// each next one, and a caller waits a moment for its call before it sleeps. The interface
// thread is woken by an event posted to it, so calls are carried out in any event loop of that
// thread, modal ones included.
class WorkerHandover : public QObject {
  public:
    explicit WorkerHandover(HandoverTiming timing = HandoverTiming());
    WorkerHandover(const WorkerHandover&) = delete;
    WorkerHandover& operator=(const WorkerHandover&) = delete;
    // Every caller must have returned by now.
    ~WorkerHandover() override;

    // Runs `task()` on the interface thread and returns when it has run; returns at once,
    // without running it, once Close() has been called. Calls from several threads are carried
    // out one at a time, each caller's in its own order. Never call it from the interface
    // thread itself.
    template <typename F>
    void Call(F& task) {
        Run(Task{&Invoke<F>, const_cast<void*>(static_cast<const void*>(std::addressof(task)))});
    }

    // Interface thread: from now on calls are dropped, the one waiting included.
    void Close();

  protected:
    bool event(QEvent* event) override;

  private:
    struct Task {
        void (*run)(void*);
        void* context;
    };
    template <typename F>
    static void Invoke(void* task) {
        (*static_cast<F*>(task))();
    }

    void Run(Task task);
    void WaitForCompletion(std::uint32_t ticket);
    void Drain();
    void CarryOut();
    void Complete();
    void PostWake();

    const HandoverTiming timing_;
    // One caller at a time owns task_.
    std::mutex callers_;
    // Written by the caller before it sets kRequest, read by the interface thread after it has
    // seen kRequest.
    Task task_{};
    // kRequest | kDraining | kWakePosted | kClosed, see the source.
    std::atomic<std::uint32_t> state_{0};
    // Counts the calls carried out (or dropped); a caller waits for it to move on.
    std::atomic<std::uint32_t> completed_{0};
};
