#include "ui/worker_handover.h"

#include <QCoreApplication>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A call waits for the interface thread.
constexpr std::uint32_t kRequest = 1u << 0;
// The interface thread is carrying out calls and looks for the next one by itself.
constexpr std::uint32_t kDraining = 1u << 1;
// A wake event is on its way to the interface thread.
constexpr std::uint32_t kWakePosted = 1u << 2;
// Calls are dropped.
constexpr std::uint32_t kClosed = 1u << 3;

// Tells the processor that this is a busy wait, which frees the core's shared resources for
// its sibling thread. (Yielding the core instead measured far slower while other processes kept
// the cores busy.)
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Event types are few; every handover shares one.
QEvent::Type WakeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

WorkerHandover::WorkerHandover(HandoverTiming timing) : timing_(timing) {}

WorkerHandover::~WorkerHandover() {
    Close();
}

void WorkerHandover::Run(Task task) {
    std::lock_guard caller(callers_);
    const std::uint32_t ticket = completed_.load(std::memory_order_acquire);
    task_ = task;
    std::uint32_t before = state_.load(std::memory_order_relaxed);
    std::uint32_t after = 0;
    do {
        if ((before & kClosed) != 0) {
            return;
        }
        after = before | kRequest;
        // A draining interface thread finds the call by itself; otherwise it has to be woken,
        // once.
        if ((before & (kDraining | kWakePosted)) == 0) {
            after |= kWakePosted;
        }
    } while (!state_.compare_exchange_weak(before, after, std::memory_order_acq_rel,
                                           std::memory_order_relaxed));
    if ((after & kWakePosted) != 0 && (before & kWakePosted) == 0) {
        PostWake();
    }
    WaitForCompletion(ticket);
}

void WorkerHandover::WaitForCompletion(std::uint32_t ticket) {
    const Clock::time_point spinEnd = Clock::now() + timing_.workerSpin;
    while (completed_.load(std::memory_order_acquire) == ticket) {
        if (Clock::now() < spinEnd) {
            CpuRelax();
        } else {
            completed_.wait(ticket, std::memory_order_acquire);
        }
    }
}

void WorkerHandover::PostWake() {
    QCoreApplication::postEvent(this, new QEvent(WakeEventType()));
}

bool WorkerHandover::event(QEvent* event) {
    if (event->type() != WakeEventType()) {
        return QObject::event(event);
    }
    std::uint32_t before = state_.load(std::memory_order_acquire);
    std::uint32_t after = 0;
    do {
        if ((before & kClosed) != 0) {
            return true;
        }
        after = (before & ~kWakePosted) | kDraining;
    } while (!state_.compare_exchange_weak(before, after, std::memory_order_acq_rel,
                                           std::memory_order_acquire));
    Drain();
    return true;
}

void WorkerHandover::Drain() {
    const Clock::time_point budgetEnd = Clock::now() + timing_.drainBudget;
    Clock::time_point spinEnd = Clock::now() + timing_.interfaceSpin;
    bool carriedOut = false;
    for (;;) {
        std::uint32_t state = state_.load(std::memory_order_acquire);
        if ((state & kClosed) != 0) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if ((state & kRequest) != 0) {
            // Every wake-up carries out at least one call, so the worker always moves on.
            if (!carriedOut || now < budgetEnd) {
                if (state_.compare_exchange_weak(state, state & ~kRequest,
                                                 std::memory_order_acquire)) {
                    CarryOut();
                    carriedOut = true;
                    spinEnd = Clock::now() + timing_.interfaceSpin;
                }
                continue;
            }
            // Out of budget: leave the call to a fresh wake-up, behind the paint and input
            // events that have queued up meanwhile.
            if (state_.compare_exchange_weak(state, (state & ~kDraining) | kWakePosted,
                                             std::memory_order_acq_rel)) {
                PostWake();
                return;
            }
            continue;
        }
        if (now >= spinEnd || now >= budgetEnd) {
            // Stop draining only while no call waits: a call that comes in first makes the
            // exchange fail and is served in the next round, so none is left without a wake-up.
            if (state_.compare_exchange_weak(state, state & ~kDraining,
                                             std::memory_order_acq_rel)) {
                return;
            }
            continue;
        }
        CpuRelax();
    }
}

void WorkerHandover::CarryOut() {
    const Task task = task_;
    task.run(task.context);
    Complete();
}

void WorkerHandover::Complete() {
    completed_.fetch_add(1, std::memory_order_release);
    completed_.notify_all();
}

void WorkerHandover::Close() {
    const std::uint32_t before = state_.fetch_or(kClosed, std::memory_order_acq_rel);
    if ((before & kRequest) != 0) {
        state_.fetch_and(~kRequest, std::memory_order_relaxed);
        Complete();
    }
}
