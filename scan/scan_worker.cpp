/*
 * Runs a folder scan on a worker thread and drives its start, stop and close from the window's
 * side. Both sides share one ScanRun: the worker fills its counters and reports them, while the
 * controller clears its scanning flag to end the walk. Start() joins the previous thread before it
 * makes a new one, and closing needs Close() before Join(), or the join waits for the whole scan.
 */
#include "scan/scan_worker.h"

#include <climits>
#include <string>
#include <system_error>

#include "scan/program_texts.h"
#include "scan/walk.h"

void RunScan(ScanRun& scan, bool withCountingPass) {
    RunScanPasses(
        scan, withCountingPass, [&scan] { CountFiles(scan, scan.folder); },
        [&scan] { ScanFolder(scan, scan.folder); });
}

void RunScanPasses(ScanRun& scan, bool withCountingPass, const std::function<void()>& countingPass,
                   const std::function<void()>& scanningPass) {
    scan.Reset();
    scan.Report().SetDlgItemInt(IDC_INFECTED, 0);
    scan.Report().SetDlgItemInt(IDC_TIME, scan.seconds);
    scan.Report().SetDlgItemInt(IDC_CURED, scan.cured);
    scan.Report().SetDlgItemInt(IDC_DELETED, scan.deleted);
    scan.Report().SetDlgItemInt(IDC_CHECKED, 0);
    scan.Report().SetTimer();
    if (withCountingPass) {
        countingPass();
    }
    scan.Report().SetProgressRange(scan.files);
    scan.Report().SetProgressPos(0);
    // The count has served as the range, so the scanning pass counts from zero: with 120 files
    // counted, the range is 120 and the counter starts again at 0.
    scan.files = 0;
    scanningPass();
    scan.Report().SetProgressPos(0);
    scan.scanning = false;
    scan.Report().SetDlgItemText(IDC_CHECK, kTextCheck);
    scan.Report().KillTimer();
}

unsigned ScanThreadProc(void* pParam) {
    RunScan(*static_cast<ScanRun*>(pParam), true);
    return 0;
}

ScanController::~ScanController() {
    Join();
}

void ScanController::OnCheck() {
    if (scan_.scanning) {
        AskToStop();
    } else {
        Start();
    }
}

void ScanController::Start() {
    // A stopped worker still unwinding reads the folder again for its scanning pass and would
    // share the counters with a new one: no new scan until it has returned.
    if (IsWorkerRunning()) {
        return;
    }
    // The old worker has returned, but its thread object may still be joinable, and destroying it
    // in that state would terminate the process.
    Join();
    WindowRequests& window = *scan_.window;
    const std::optional<std::string> choice = window.BrowseForFolder(kTextBrowseTitle);
    if (!choice) {
        return;
    }
    if (choice->empty() || choice->size() >= PATH_MAX) {
        window.ShowNotice(kTextChoosePath);
        return;
    }
    scan_.folder = *choice;
    window.DeleteAllItems();
    scan_.report->SetDlgItemText(IDC_CHECK, kTextStop);
    // Both flags are set before the thread exists, since the worker clears them itself: set
    // afterwards, they could stay true after a very short scan.
    scan_.scanning = true;
    workerRunning_ = true;
    try {
        m_pScanThread = std::make_unique<std::thread>([this] {
            ScanThreadProc(&scan_);
            workerRunning_ = false;
        });
    } catch (const std::system_error&) {
        // No thread began, so nothing else would clear the flags or restore the button.
        workerRunning_ = false;
        scan_.scanning = false;
        scan_.report->SetDlgItemText(IDC_CHECK, kTextCheck);
    }
}

void ScanController::AskToStop() {
    scan_.hold.Hold();
    if (scan_.window->AskOkCancel(kTextStopQuestion, kCaptionMessage, MessageIcon::Question)) {
        // The flag is cleared while the worker is still held, so that it finishes at most the
        // file in hand, and its own closing updates come after these.
        scan_.scanning = false;
        scan_.report->SetDlgItemText(IDC_CHECK, kTextCheck);
        scan_.report->SetProgressPos(0);
    }
    scan_.hold.Release();
}

void ScanController::OnTimer(unsigned id) {
    if (id != kScanTimerId) {
        return;
    }
    scan_.report->SetDlgItemInt(IDC_TIME, ++scan_.seconds);
}

void ScanController::Close() {
    // Cleared before the release, so that a held worker finds the flag down when it goes on.
    scan_.scanning = false;
    scan_.hold.Release();
}

void ScanController::Join() {
    if (m_pScanThread && m_pScanThread->joinable()) {
        m_pScanThread->join();
    }
    m_pScanThread.reset();
}
