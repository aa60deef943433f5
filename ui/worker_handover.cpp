#include "ui/worker_handover.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace {

platform::UniqueFd NewWakeCounter() {
    platform::UniqueFd counter(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!counter) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    return counter;
}

void Raise(const platform::UniqueFd& counter) {
    const std::uint64_t one = 1;
    // Fails only when the counter is full, which leaves it readable anyway.
    while (write(counter.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Clear(const platform::UniqueFd& counter) {
    std::uint64_t count = 0;
    while (read(counter.get(), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace

WorkerHandover::WorkerHandover(std::chrono::milliseconds interval, std::function<void()> runEnd,
                               std::size_t maxQueued)
    : runEnd_(std::move(runEnd)),
      maxQueued_(maxQueued),
      wake_(NewWakeCounter()),
      wakeNotifier_(wake_.get(), QSocketNotifier::Read) {
    displayTick_.setSingleShot(true);
    displayTick_.setInterval(interval);
    QObject::connect(&displayTick_, &QTimer::timeout, this, [this] { Drain(); });
    QObject::connect(&wakeNotifier_, &QSocketNotifier::activated, this, [this] { Woken(); });
}

WorkerHandover::~WorkerHandover() {
    Close();
}

void WorkerHandover::Post(std::function<void()> call) {
    Queue(std::move(call), false);
}

void WorkerHandover::Call(std::function<void()> call) {
    Queue(std::move(call), true);
}

void WorkerHandover::Queue(std::function<void()> call, bool wait) {
    bool ran = false;
    std::unique_lock lock(mutex_);
    if (closed_) {
        return;
    }
    wait = wait || queue_.size() >= maxQueued_;
    queue_.push_back(Queued{std::move(call), wait ? &ran : nullptr});
    if (wait) {
        ++waiting_;
    }
    WakeLocked(wait);
    if (wait) {
        ran_.wait(lock, [&] { return closed_ || ran; });
    }
}

void WorkerHandover::WakeLocked(bool now) {
    // One wake-up serves a whole run of posted calls; a waiting caller needs one at once.
    if (now ? !wakeRaised_ : !(tickPending_ || wakeRaised_)) {
        Raise(wake_);
        (now ? wakeRaised_ : tickPending_) = true;
    }
}

void WorkerHandover::Woken() {
    bool now = false;
    {
        const std::lock_guard lock(mutex_);
        Clear(wake_);
        now = waiting_ > 0;
        wakeRaised_ = false;
    }
    if (now) {
        Drain();
    } else if (!displayTick_.isActive()) {
        displayTick_.start();
    }
}

void WorkerHandover::Drain() {
    // Only the calls queued by now: a caller that never pauses must not keep the interface
    // thread from painting and taking input. One call at a time: a call that opens a modal
    // dialog runs the event loop again, which carries out the calls behind it, still in order.
    std::unique_lock lock(mutex_);
    bool ranAny = false;
    for (std::size_t left = queue_.size(); left > 0 && !closed_ && !queue_.empty(); --left) {
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        if (!queue_.empty()) {
            // Should this call open a modal dialog, its event loop must be woken for the calls
            // behind it: this run goes on only once the dialog has closed.
            WakeLocked(true);
        }
        lock.unlock();
        next.run();
        ranAny = true;
        lock.lock();
        // Once closed, the caller may have gone on already.
        if (next.ran != nullptr && !closed_) {
            --waiting_;
            *next.ran = true;
            ran_.notify_all();
        }
    }
    if (closed_ || queue_.empty()) {
        tickPending_ = false;
        displayTick_.stop();
    } else if (waiting_ > 0) {
        WakeLocked(true);
    } else if (!displayTick_.isActive()) {
        tickPending_ = true;
        displayTick_.start();
    }
    if (ranAny && !closed_ && runEnd_) {
        lock.unlock();
        runEnd_();
    }
}

void WorkerHandover::Close() {
    std::deque<Queued> dropped;
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        waiting_ = 0;
        dropped.swap(queue_);
    }
    ran_.notify_all();
    displayTick_.stop();
}
