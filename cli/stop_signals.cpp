#include "cli/stop_signals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

// The handler touches these alone, and they must need no lock to be safe in it.
std::atomic<int> g_stopSignal{0};
std::atomic<std::atomic<bool>*> g_scanning{nullptr};
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnStopSignal(int signal) {
    int none = 0;
    if (!g_stopSignal.compare_exchange_strong(none, signal)) {
        // Asked twice: the default action ends the process now.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    // Both passes of the walk read the flag at every entry, the file in hand at every block.
    if (std::atomic<bool>* scanning = g_scanning.load()) {
        scanning->store(false);
    }
    if (const int wakeFd = g_wakeFd.load(); wakeFd >= 0) {
        const int savedErrno = errno;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
        errno = savedErrno;
    }
}

}  // namespace

void InstallStopSignals(std::atomic<bool>& scanning) {
    g_scanning = &scanning;
    g_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kStopSignals) {
        sigaction(signal, &action, nullptr);
    }
}

int StopWakeFd() {
    return g_wakeFd.load();
}

int StopSignal() {
    return g_stopSignal.load();
}
