/*
 * Drives the real dialog as a user would and reads back what it holds. A test queues a folder and
 * clicks Check through StartScan, then lets WaitForScanEnd run the event loop until the rows have
 * reached the view. Clicks, keys and menu choices go in as Qt events on the test's own thread, so
 * the dialog handles them only while events are sent or processed. HeldOpens slows the scan from
 * the side, through the file fault hook and the shared g_scan settings.
 */
#include "tests/ui/dialog_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/signatures.h"
#include "platform/file_fault.h"
#include "scan/scan_state.h"
#include "tests/support/row_status.h"
#include "ui/results_view.h"

namespace testing_support {

// With one scan thread, a single waiting open stalls the whole scan. HeldOpens(2) lets the first
// two read opens pass and keeps the third waiting until Release or the scan's end.
HeldOpens::HeldOpens(int rows) : through_(rows), threadsBefore_(g_scan.scanThreads) {
    g_scan.scanThreads = 1;
    platform::SetFileFaultForTesting([this](platform::FileOp op) {
        if (op == platform::FileOp::OpenRead && ++opens_ > through_) {
            // A stop or a close tells nobody here: the flag is looked at now and then.
            std::unique_lock lock(mutex_);
            while (!release_ && g_bScanning) {
                released_.wait_for(lock, std::chrono::milliseconds(1));
            }
        }
        return 0;
    });
}

HeldOpens::~HeldOpens() {
    // The hook captures `this`, so it is taken out before the members it uses are destroyed.
    platform::SetFileFaultForTesting(nullptr);
    g_scan.scanThreads = threadsBefore_;
}

void HeldOpens::Release() {
    {
        // Set under the mutex, so a waiter cannot miss the change between its test and its wait.
        // The flag stays set, and later opens pass as well.
        const std::lock_guard lock(mutex_);
        release_ = true;
    }
    released_.notify_all();
}

DialogFixture::DialogFixture(std::chrono::milliseconds scanTimerInterval)
    : dlg(&prompter, &desktop, scanTimerInterval) {
    dlg.show();
    dlg.activateWindow();
    // EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

DialogFixture::~DialogFixture() = default;

// Each "&" goes and the character after it stays, so "&Check" gives "Check" and "&&" gives "&".
QString WithoutMnemonic(QString text) {
    static const QRegularExpression marker(QStringLiteral("&(.)"));
    return text.replace(marker, QStringLiteral("\\1"));
}

// An id with no control, or one that is neither label nor button, gives an empty string.
QString ControlText(const CScanDlg& dlg, int id) {
    QWidget* control = dlg.Controls().Find(id);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return WithoutMnemonic(button->text());
    }
    return {};
}

void ClickCheck(CScanDlg& dlg) {
    QTest::mouseClick(dlg.Controls().Find<QPushButton>(IDC_CHECK), Qt::LeftButton);
}

// The folder is queued before the click, because the scan must already be running when the click
// returns. A failed ASSERT leaves only this helper, not the calling test.
void StartScan(DialogFixture& fixture, const std::string& folder) {
    fixture.prompter.QueueFolder(folder);
    ClickCheck(fixture.dlg);
    ASSERT_TRUE(fixture.dlg.IsScanRunning());
}

void ProcessEventsOnce() {
    QCoreApplication::processEvents();
}

void WaitForScanEnd(CScanDlg& dlg) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (dlg.IsScanRunning() && std::chrono::steady_clock::now() < deadline) {
        ProcessEventsOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(dlg.IsScanRunning()) << "the scan did not end";
    // A file's update shows at display rate, rows, progress and counters together.
    const ResultsModel& results = dlg.Results();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return static_cast<std::size_t>(results.rowCount()) == results.HeldRows(); }, 5000))
        << "the rows were not shown";
}

// Rows come in the model's own order, including those not yet announced to the view; a sorted list
// may show them elsewhere.
std::vector<std::pair<std::string, std::string>> HeldRows(const CScanDlg& dlg) {
    std::vector<std::pair<std::string, std::string>> rows;
    const ResultsModel& results = dlg.Results();
    for (std::size_t i = 0; i < results.HeldRows(); ++i) {
        const RowRef row = results.RowAt(i);
        rows.emplace_back(row->path, StatusOf(*row));
    }
    return rows;
}

std::vector<std::pair<std::string, std::string>> SortedRows(const CScanDlg& dlg) {
    auto rows = HeldRows(dlg);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// `row` counts in the shown order. Held rows are announced first so that the index exists, and the
// list scrolls before visualRect, as a click outside the viewport would miss.
void DoubleClickRow(CScanDlg& dlg, int row) {
    dlg.Results().AnnounceHeldRows();
    ResultsView& list = dlg.List();
    const QModelIndex index = dlg.Order().index(row, 0);
    list.scrollTo(index);
    const QPoint where = list.visualRect(index).center();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, where);
}

void AddRows(CScanDlg& dlg, const std::vector<std::pair<std::string, std::string>>& rows) {
    for (const auto& [path, status] : rows) {
        FileUpdate update;
        update.row = std::make_shared<ResultRow>();
        // Numbering goes on from the rows already held: with three held, the next gets index 3 and
        // a checked count of 4.
        update.row->index = static_cast<std::uint32_t>(dlg.Results().HeldRows());
        update.row->path = path;
        update.row->result = ResultShownAs(status);
        update.checked = update.row->index + 1;
        g_scan.report->AddFileResult(update);
    }
    const int held = static_cast<int>(dlg.Results().HeldRows());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Order().rowCount() == held; }, 5000));
}

std::vector<std::string> ShownPaths(CScanDlg& dlg) {
    std::vector<std::string> paths;
    for (int i = 0; i < dlg.Order().rowCount(); ++i) {
        paths.push_back(dlg.Order().RowAt(dlg.Order().index(i, 0))->path);
    }
    return paths;
}

QStringList ChooseFromContextMenu(CScanDlg& dlg, QPoint where, const QString& choice) {
    QStringList offered;
    // The menu runs its own event loop; the timer answers it from there once it is up.
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QMenu* menu = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QMenu*>(widget);
                candidate && candidate->isVisible()) {
                menu = candidate;
            }
        }
        if (menu == nullptr) {
            return;
        }
        // Stopped before the key press, as the chosen action may run an event loop of its own in
        // which another tick would answer again.
        answer.stop();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            offered.push_back(WithoutMnemonic(action->text()));
            if (offered.back() == choice) {
                chosen = action;
            }
        }
        if (chosen != nullptr) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Without this, a choice that is not offered would leave the menu's loop, and the
            // sendEvent below, waiting forever.
            menu->close();
        }
    });
    answer.start();
    QWidget* viewport = dlg.List().viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, where, viewport->mapToGlobal(where));
    QCoreApplication::sendEvent(viewport, &event);
    return offered;
}

std::string InfectedSample(int virus) {
    const VirusSignature& signature = g_signatures[virus];
    std::string bytes = "MZ harmless sample ";
    // Appended by length, so zero bytes in the pattern are kept; it begins at offset 19. `virus`
    // must be a valid index into g_signatures.
    bytes.append(reinterpret_cast<const char*>(signature.abPattern), signature.cbPattern);
    bytes += " end";
    return bytes;
}

}  // namespace testing_support
