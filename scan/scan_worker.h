#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Texts of the Check button and of the start/stop dialogue.
inline constexpr const char* kTextStop = "Остановить";
inline constexpr const char* kTextCheck = "Проверить";
inline constexpr const char* kTextBrowseTitle = "Выберите каталог для проверки";
inline constexpr const char* kTextChoosePath = "Выберите путь для проверки!";
inline constexpr const char* kTextStopQuestion = "Вы действительно хотите прервать проверку?";

inline constexpr unsigned kScanTimerId = 1;

// One whole scan of g_szFolder, reported to g_hDlg: reset, timer, counting pass (when
// `withCountingPass`; the progress range is then the count, otherwise 0), scanning pass, and
// the return of the window to idle.
void RunScan(bool withCountingPass);

// The same frame around other passes: `countingPass` adds to g_wFiles (run only when
// `withCountingPass`), `scanningPass` sends the rows. The command line scans its list of paths
// this way.
void RunScanPasses(bool withCountingPass, const std::function<void()>& countingPass,
                   const std::function<void()>& scanningPass);

// The worker thread's procedure: a scan with its counting pass. The argument is not used.
unsigned ScanThreadProc(void* pParam);

// The Check button and the scan-time timer of the main window: starts a scan on its own
// worker thread, asks before stopping one, and counts the scan time.
class ScanController {
  public:
    ScanController() = default;
    ScanController(const ScanController&) = delete;
    ScanController& operator=(const ScanController&) = delete;
    // Waits for a worker that is still running (see Close()).
    ~ScanController();

    void OnCheck();
    void OnTimer(unsigned id);

    // True from the start of a worker until it has returned.
    bool IsWorkerRunning() const { return workerRunning_.load(); }
    // Ends the scan for good as the window closes: the walk stops at its next entry, the file
    // being read at its next block, and the worker is released if held. The caller keeps processing
    // the window's events until IsWorkerRunning() turns false, then calls Join().
    void Close();
    void Join();

  private:
    void Start();
    void AskToStop();

    std::unique_ptr<std::thread> m_pScanThread;
    std::atomic<bool> workerRunning_{false};
};
