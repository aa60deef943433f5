#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "scan/scan_run.h"

inline constexpr unsigned kScanTimerId = 1;

// One whole scan of the scan's folder: reset, timer, counting pass (when `withCountingPass`;
// the progress range is then the count, otherwise 0), scanning pass, and the return of the
// window to idle.
void RunScan(ScanRun& scan, bool withCountingPass);

// The same frame around other passes: `countingPass` adds to the file counter (run only when
// `withCountingPass`), `scanningPass` reports the rows. The command line scans its list of
// paths this way.
void RunScanPasses(ScanRun& scan, bool withCountingPass, const std::function<void()>& countingPass,
                   const std::function<void()>& scanningPass);

// The worker thread's procedure: a scan with its counting pass. `pParam` is the ScanRun.
unsigned ScanThreadProc(void* pParam);

// The Check button and the scan-time timer of a window: starts the scan on its own worker
// thread, asks before stopping it, and counts the scan time. The scan reports to its window,
// which also answers the questions.
class ScanController {
  public:
    explicit ScanController(ScanRun& scan) : scan_(scan) {}
    ScanController(const ScanController&) = delete;
    ScanController& operator=(const ScanController&) = delete;
    // Waits for a worker that is still running (see Close()).
    ~ScanController();

    void OnCheck();
    void OnTimer(unsigned id);

    // True from the start of a worker until it has returned.
    bool IsWorkerRunning() const { return workerRunning_.load(); }
    // Ends the scan for good as the window closes: the walk stops at its next entry, the file
    // being read at its next block, and the worker is released if held. A window first stops
    // taking the worker's calls (those waiting return at once, later ones are dropped), so that
    // the worker needs nothing more from the window's thread; Join() then only waits for it.
    void Close();
    void Join();

  private:
    void Start();
    void AskToStop();

    ScanRun& scan_;
    std::unique_ptr<std::thread> m_pScanThread;
    std::atomic<bool> workerRunning_{false};
};
