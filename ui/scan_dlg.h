#pragma once

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include "scan/scan_worker.h"
#include "ui/dialog_scan_window.h"
#include "ui/message_box_prompter.h"
#include "ui/results_model.h"
#include "ui/template_renderer.h"

class QProgressBar;
class ResultsView;

// The main window: the results list, the progress bar, the counters and the Check and About
// buttons, rendered from IDD_SCAN_DIALOG. It publishes itself to the scan as g_hDlg. Closing it
// in any way ends a running scan and waits for the worker before the window goes.
class CScanDlg : public QDialog {
    Q_OBJECT

  public:
    // `prompter` answers the questions and the folder browser; message boxes and the
    // platform's folder dialog when null.
    explicit CScanDlg(Prompter* prompter = nullptr);
    ~CScanDlg() override;

    void done(int result) override;

    const RenderedDialog& Controls() const { return controls_; }
    ResultsModel& Results() { return results_; }
    const ResultsModel& Results() const { return results_; }
    ResultsView& List() { return m_list; }
    bool IsScanRunning() const { return controller_.IsWorkerRunning(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OnInitDialog();
    void OnCheck();
    void OnAbout();
    void OnTimer();
    void EndScan();

    MessageBoxPrompter defaultPrompter_;
    Prompter& prompter_;
    RenderedDialog controls_;
    QProgressBar& m_progress;
    ResultsView& m_list;
    QIcon m_hIcon;
    ResultsModel results_;
    QTimer scanTimer_;
    DialogScanWindow window_;
    ScanController controller_;
    bool closing_ = false;
};
