#include "cli/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace {

// The handler touches these alone, and they must need no lock to be safe in it.
std::atomic<int> g_stopSignal{0};
std::atomic<std::atomic<bool>*> g_scanning{nullptr};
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
}

}  // namespace

void InstallStopSignals(std::atomic<bool>& scanning) {
    g_scanning = &scanning;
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

int StopSignal() {
    return g_stopSignal.load();
}
