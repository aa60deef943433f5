#include "scan/scan_worker.h"

#include <cstring>
#include <string>
#include <system_error>

#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"
#include "scan/walk.h"

namespace {

// Every update from the worker passes the Stop question's hold first.
ScanWindow& Window() {
    g_scanHold.WaitWhileHeld();
    return *g_hDlg;
}

}  // namespace

void RunScan(bool withCountingPass) {
    RunScanPasses(
        withCountingPass, [] { CountFiles(g_szFolder); }, [] { ScanFolder(g_szFolder); });
}

void RunScanPasses(bool withCountingPass, const std::function<void()>& countingPass,
                   const std::function<void()>& scanningPass) {
    g_wFiles = 0;
    g_wInfected = 0;
    g_nSeconds = 0;
    g_nCured = 0;
    g_nDeleted = 0;
    Window().SetDlgItemInt(IDC_INFECTED, 0);
    Window().SetDlgItemInt(IDC_TIME, g_nSeconds);
    Window().SetDlgItemInt(IDC_CURED, g_nCured);
    Window().SetDlgItemInt(IDC_DELETED, g_nDeleted);
    Window().SetDlgItemInt(IDC_CHECKED, 0);
    Window().SetTimer();
    if (withCountingPass) {
        countingPass();
    }
    Window().SetProgressRange(g_wFiles);
    Window().SetProgressPos(0);
    g_wFiles = 0;
    g_nFolderRows = 0;
    scanningPass();
    Window().SetProgressPos(0);
    g_bScanning = false;
    Window().SetDlgItemText(IDC_CHECK, kTextCheck);
    Window().KillTimer();
}

unsigned ScanThreadProc(void* /*pParam*/) {
    RunScan(true);
    return 0;
}

ScanController::~ScanController() {
    Join();
}

void ScanController::OnCheck() {
    if (g_bScanning) {
        AskToStop();
    } else {
        Start();
    }
}

void ScanController::Start() {
    // A stopped worker still unwinding reads g_szFolder again for its scanning pass and would
    // share the counters with a new one: no new scan until it has returned.
    if (IsWorkerRunning()) {
        return;
    }
    Join();
    const std::optional<std::string> choice = g_hDlg->BrowseForFolder(kTextBrowseTitle);
    if (!choice) {
        return;
    }
    if (choice->empty() || choice->size() >= sizeof g_szFolder) {
        g_hDlg->ShowNotice(kTextChoosePath);
        return;
    }
    std::memcpy(g_szFolder, choice->c_str(), choice->size() + 1);
    g_hDlg->DeleteAllItems();
    g_hDlg->SetDlgItemText(IDC_CHECK, kTextStop);
    g_bScanning = true;
    workerRunning_ = true;
    try {
        m_pScanThread = std::make_unique<std::thread>([this] {
            ScanThreadProc(nullptr);
            workerRunning_ = false;
        });
    } catch (const std::system_error&) {
        workerRunning_ = false;
        g_bScanning = false;
        g_hDlg->SetDlgItemText(IDC_CHECK, kTextCheck);
    }
}

void ScanController::AskToStop() {
    g_scanHold.Hold();
    if (g_hDlg->AskOkCancel(kTextStopQuestion, kCaptionMessage, MessageIcon::Question)) {
        // The flag is cleared while the worker is still held, so that it finishes at most the
        // file in hand, and its own closing updates come after these.
        g_bScanning = false;
        g_hDlg->SetDlgItemText(IDC_CHECK, kTextCheck);
        g_hDlg->SetProgressPos(0);
    }
    g_scanHold.Release();
}

void ScanController::OnTimer(unsigned id) {
    if (id != kScanTimerId) {
        return;
    }
    g_hDlg->SetDlgItemInt(IDC_TIME, ++g_nSeconds);
}

void ScanController::Close() {
    g_bScanning = false;
    g_scanHold.Release();
}

void ScanController::Join() {
    if (m_pScanThread && m_pScanThread->joinable()) {
        m_pScanThread->join();
    }
    m_pScanThread.reset();
}
