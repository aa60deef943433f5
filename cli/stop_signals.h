#pragma once

// SIGINT, SIGTERM and SIGHUP stop the command as the window's Stop stops a scan: the file in
// hand is finished, no further file is scanned and no further cure started, and the command
// still writes what it has decided. A second such signal ends the process at once.

#include <atomic>

// Installs the handlers, which clear `scanning` (the flag of the command's scan, which must
// outlive the process's handling of signals). Interrupted system calls are restarted, so a
// cure in progress is never cut halfway by a signal.
void InstallStopSignals(std::atomic<bool>& scanning);

// A descriptor that turns readable once a stop signal has come, for a wait that the signal would
// not end otherwise (poll on it beside what is awaited). -1 when none could be had.
int StopWakeFd();

// The signal that asked the command to stop, or 0.
int StopSignal();
