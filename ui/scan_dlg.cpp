#include "ui/scan_dlg.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <thread>

#include "cure/cure_request.h"
#include "scan/scan_state.h"
#include "ui/about_dlg.h"
#include "ui/dialog_templates.h"
#include "ui/program_icon.h"
#include "ui/results_view.h"

namespace {

constexpr std::chrono::milliseconds kScanTimerInterval{1000};

}  // namespace

CScanDlg::CScanDlg(Prompter* prompter)
    : prompter_(prompter != nullptr ? *prompter : defaultPrompter_),
      controls_(RenderTemplate(*this, g_scanDialogTemplate)),
      m_progress(*controls_.Find<QProgressBar>(IDC_PROGRESS)),
      m_list(*controls_.Find<ResultsView>(IDC_RESULTS)),
      m_hIcon(ProgramIcon()),
      window_({*this, controls_, results_, m_list, m_progress, scanTimer_, prompter_}) {
    OnInitDialog();
}

CScanDlg::~CScanDlg() {
    EndScan();
    if (g_hDlg == &window_) {
        g_hDlg = nullptr;
    }
}

void CScanDlg::OnInitDialog() {
    // The same icon serves the caption, the taskbar and the task switcher at every size.
    setWindowIcon(m_hIcon);
    g_hDlg = &window_;

    m_list.setModel(&results_);
    for (int column = 0; column < results_.columnCount(); ++column) {
        m_list.horizontalHeader()->resizeSection(column, kResultsColumns[column].width);
    }

    scanTimer_.setInterval(kScanTimerInterval);
    connect(&scanTimer_, &QTimer::timeout, this, &CScanDlg::OnTimer);
    connect(controls_.Find<QPushButton>(IDC_CHECK), &QPushButton::clicked, this,
            &CScanDlg::OnCheck);
    connect(controls_.Find<QPushButton>(IDC_ABOUT), &QPushButton::clicked, this,
            &CScanDlg::OnAbout);
    connect(&m_list, &ResultsView::ListDoubleClicked, this, [] { OnDblclkResults(); });

    // The first tab stop has the focus when the window opens.
    controls_.Find(IDC_CHECK)->setFocus();
}

void CScanDlg::OnCheck() {
    controller_.OnCheck();
}

void CScanDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CScanDlg::OnTimer() {
    controller_.OnTimer(kScanTimerId);
}

void CScanDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (!enter || !plain) {
        QDialog::keyPressEvent(event);
        return;
    }
    // There is no default button: Enter presses the button that has the focus, and elsewhere
    // (in the list) it closes the window as OK.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        button->click();
    } else {
        accept();
    }
}

void CScanDlg::done(int result) {
    EndScan();
    QDialog::done(result);
}

void CScanDlg::EndScan() {
    if (closing_) {
        return;
    }
    closing_ = true;
    scanTimer_.stop();
    // The worker's updates are dropped from here on, so it never waits for the window again
    // and never reaches a control that is going away.
    window_.Close();
    controller_.Close();
    while (controller_.IsWorkerRunning()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    controller_.Join();
}
