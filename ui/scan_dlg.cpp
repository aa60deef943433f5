#include "ui/scan_dlg.h"

#include <QAction>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cure/cure_request.h"
#include "scan/program_texts.h"
#include "ui/about_dlg.h"
#include "ui/counter_captions.h"
#include "ui/dialog_templates.h"
#include "ui/display_name.h"
#include "ui/file_urls.h"
#include "ui/program_icon.h"
#include "ui/quarantine_dlg.h"
#include "ui/results_view.h"

namespace {

constexpr const char* kTextCannotOpenFolder = "Не удалось открыть папку %1.";
constexpr const char* kTextNotAFolder = "Это не папка: %1";
constexpr const char* kTextCloseQuestion =
    "Закрыть окно? Список результатов проверки будет потерян.";
constexpr const char* kTextNothingFlagged =
    "В списке нет больше файлов с вирусами или ошибками доступа.";
constexpr const char* kTextDropWhileScanning =
    "Идёт проверка. Перетащите папку, когда проверка закончится или будет остановлена.";
constexpr const char* kTextDropOneFolder =
    "Перетащите на окно одну папку этого компьютера: она будет проверена.";

bool Plain(const QKeyEvent& event) {
    return event.modifiers() == Qt::NoModifier ||
           (event.key() == Qt::Key_Enter && event.modifiers() == Qt::KeypadModifier);
}

}  // namespace

CScanDlg::CScanDlg(Prompter* prompter, Desktop* desktop,
                   std::chrono::milliseconds scanTimerInterval)
    : prompter_(prompter != nullptr ? *prompter : defaultPrompter_),
      desktop_(desktop != nullptr ? *desktop : defaultDesktop_),
      controls_(RenderTemplate(*this, g_scanDialogTemplate)),
      m_progress(*controls_.Find<QProgressBar>(IDC_PROGRESS)),
      m_list(*controls_.Find<ResultsView>(IDC_RESULTS)),
      m_hIcon(ProgramIcon()),
      window_({*this, controls_, results_, m_list, m_progress, scanTimer_, prompter_}) {
    scanTimer_.setInterval(scanTimerInterval);
    OnInitDialog();
}

CScanDlg::~CScanDlg() {
    EndScan();
    if (g_scan.report == &window_) {
        g_scan.report = nullptr;
        g_scan.window = nullptr;
    }
}

void CScanDlg::OnInitDialog() {
    // The same icon serves the caption, the taskbar and the task switcher at every size.
    setWindowIcon(m_hIcon);
    g_scan.report = &window_;
    g_scan.window = &window_;

    m_list.SetResults(order_);

    connect(&scanTimer_, &QTimer::timeout, this, &CScanDlg::OnTimer);
    connect(controls_.Find<QPushButton>(IDC_CHECK), &QPushButton::clicked, this,
            &CScanDlg::OnCheck);
    connect(controls_.Find<QPushButton>(IDC_ABOUT), &QPushButton::clicked, this,
            &CScanDlg::OnAbout);
    connect(&m_list, &ResultsView::CureRequested, this, [] { OnDblclkResults(g_scan); });
    connect(&m_list, &ResultsView::OpenFolderRequested, this, &CScanDlg::OnOpenFolder);
    connect(&m_list, &ResultsView::QuarantineRequested, this, &CScanDlg::OnQuarantine);
    m_list.OfferQuarantine(g_scan.quarantine.has_value());

    // F3 finds the next row that needs a look, Shift+F3 the one before, wherever the focus is.
    for (const auto& [key, forward] : {std::pair{QKeySequence(Qt::Key_F3), true},
                                       std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F3), false}}) {
        auto* next = new QAction(this);
        next->setShortcut(key);
        connect(next, &QAction::triggered, this, [this, forward = forward] {
            if (!m_list.SelectNextFlagged(forward)) {
                prompter_.ShowNotice(this, QString::fromUtf8(kTextNothingFlagged));
            }
        });
        addAction(next);
    }
    setAcceptDrops(true);

    TieCountersToCaptions(controls_);

    // The first tab stop has the focus when the window opens.
    controls_.Find(IDC_CHECK)->setFocus();
}

void CScanDlg::OnCheck() {
    const bool running = g_bScanning;
    controller_.OnCheck();
    // Stop answered with OK: the scan's end is an interruption, not its finish.
    if (running && !g_bScanning) {
        window_.MarkStopped();
    }
}

void CScanDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CScanDlg::OnTimer() {
    controller_.OnTimer(kScanTimerId);
    window_.ShowWalkedFolder();
}

bool CScanDlg::HoldsResults() const {
    return results_.HeldRows() > 0;
}

void CScanDlg::keyPressEvent(QKeyEvent* event) {
    if (!Plain(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // A stray Escape must not lose a long scan's results: with rows in the list, it asks.
    // The title bar's close and Alt+F4 close at once, as they always do.
    if (event->key() == Qt::Key_Escape) {
        if (!HoldsResults() || prompter_.AskOkCancel(this, QString::fromUtf8(kTextCloseQuestion),
                                                     windowTitle(), MessageIcon::Question)) {
            reject();
        }
        return;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // There is no default button: Enter presses the button that has the focus. Elsewhere (in
    // an empty list) it closes the window as OK; the list keeps an Enter among its rows.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        button->click();
    } else if (!HoldsResults()) {
        accept();
    }
}

void CScanDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus is drawn from the start, not only after the first Tab: a keyboard user must see
    // where Enter and Space go.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (folderOnOpen_) {
        // Once the window is on screen, so that the scan's first rows are seen arriving.
        QTimer::singleShot(0, this, [this, folder = *std::exchange(folderOnOpen_, std::nullopt)] {
            ScanFolder(folder);
        });
    }
}

bool CScanDlg::ScanFolder(const std::string& folder) {
    if (g_bScanning || controller_.IsWorkerRunning()) {
        return false;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::path(folder), error)) {
        prompter_.ShowNotice(this, QString::fromUtf8(kTextChoosePath) + u'\n' +
                                       QString::fromUtf8(kTextNotAFolder).arg(DisplayName(folder)));
        return false;
    }
    window_.HandOverFolder(folder);
    controller_.OnCheck();
    window_.HandOverFolder(std::nullopt);
    return controller_.IsWorkerRunning();
}

CScanDlg::Drop CScanDlg::DroppedFolder(const QDropEvent& event) const {
    if (g_bScanning || controller_.IsWorkerRunning()) {
        return {std::nullopt, kTextDropWhileScanning};
    }
    const QMimeData* mime = event.mimeData();
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return {std::nullopt, kTextDropOneFolder};
    }
    std::optional<std::string> path = LocalPath(mime->urls().front());
    std::error_code error;
    if (!path || !std::filesystem::is_directory(std::filesystem::path(*path), error)) {
        return {std::nullopt, kTextDropOneFolder};
    }
    return {std::move(path), nullptr};
}

// Whatever the source proposes, a drop only ever copies: the window reads the folder, and a
// source that honours Move would remove the original. Anything that names files is taken in,
// so that a drop the window refuses is told why instead of passing without a word.
void CScanDlg::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CScanDlg::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() != nullptr && event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void CScanDlg::dropEvent(QDropEvent* event) {
    const Drop drop = DroppedFolder(*event);
    if (!drop.folder) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        prompter_.ShowNotice(this, QString::fromUtf8(drop.refusal));
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    ScanFolder(*drop.folder);
}

void CScanDlg::OnOpenFolder(const QByteArray& folder) {
    if (!desktop_.OpenUrl(FileUrl(folder))) {
        prompter_.ShowNotice(
            this, QString::fromUtf8(kTextCannotOpenFolder).arg(DisplayName(folder.toStdString())));
    }
}

void CScanDlg::OnQuarantine() {
    if (g_scan.quarantine) {
        QuarantineDlg quarantine(*g_scan.quarantine, prompter_, this);
        quarantine.exec();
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
    // and never reaches a control that is going away: once stopped and released, it returns
    // without this thread's help.
    window_.Close();
    controller_.Close();
    controller_.Join();
}
