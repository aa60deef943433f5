#pragma once

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

#include "scan/scan_state.h"
#include "scan/scan_worker.h"
#include "ui/desktop.h"
#include "ui/dialog_scan_window.h"
#include "ui/message_box_prompter.h"
#include "ui/results_model.h"
#include "ui/results_order.h"
#include "ui/template_renderer.h"

class QProgressBar;
class ResultsView;

// One tick of the scan timer is one second on the scan time label.
inline constexpr std::chrono::milliseconds kScanTimerInterval{1000};

// The main window: the results list, the progress bar, the counters and the Check and About
// buttons, rendered from IDD_SCAN_DIALOG. The scan g_scan reports to it and asks it. Closing it
// in any way ends a running scan and waits for the worker before the window goes.
//
// Beyond the template: the window can be resized, F3 and Shift+F3 go to the next and the
// previous row that still needs a look, and a folder dropped on the window is scanned. While
// the list holds rows, Escape asks before the window closes and Enter in the list cures the
// current row instead of closing.
class CScanDlg : public QDialog {
    Q_OBJECT

  public:
    // `prompter` answers the questions and the folder browser; message boxes and the
    // platform's folder dialog when null. `desktop` opens folders in the file manager; Qt's
    // desktop services when null. The tests tick the scan timer faster than once a second.
    explicit CScanDlg(Prompter* prompter = nullptr, Desktop* desktop = nullptr,
                      std::chrono::milliseconds scanTimerInterval = kScanTimerInterval);
    ~CScanDlg() override;

    void done(int result) override;

    // Starts a scan of `folder` (path bytes) as if it had been chosen in the browser, unless a
    // scan runs; a path that is no folder gets the notice that asks for one. False when no scan
    // started.
    bool ScanFolder(const std::string& folder);
    // Scans `folder` as soon as the window is shown (the folder of the command line).
    void ScanOnOpen(std::string folder) { folderOnOpen_ = std::move(folder); }

    const RenderedDialog& Controls() const { return controls_; }
    ResultsModel& Results() { return results_; }
    const ResultsModel& Results() const { return results_; }
    ResultsOrder& Order() { return order_; }
    ResultsView& List() { return m_list; }
    bool IsScanRunning() const { return controller_.IsWorkerRunning(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void OnInitDialog();
    void OnOpenFolder(const QByteArray& folder);
    void OnQuarantine();
    // The one local folder that `event` carries when no scan runs, or why the drop is refused.
    struct Drop {
        std::optional<std::string> folder;
        const char* refusal;
    };
    Drop DroppedFolder(const QDropEvent& event) const;
    bool HoldsResults() const;
    void OnCheck();
    void OnAbout();
    void OnTimer();
    void EndScan();

    MessageBoxPrompter defaultPrompter_;
    Prompter& prompter_;
    QtDesktop defaultDesktop_;
    Desktop& desktop_;
    RenderedDialog controls_;
    QProgressBar& m_progress;
    ResultsView& m_list;
    QIcon m_hIcon;
    ResultsModel results_;
    ResultsOrder order_{results_};
    QTimer scanTimer_;
    DialogScanWindow window_;
    ScanController controller_{g_scan};
    bool closing_ = false;
    std::optional<std::string> folderOnOpen_;
};
