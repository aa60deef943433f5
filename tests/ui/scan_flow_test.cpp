#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/file_fault.h"
#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driver.h"
#include "ui/about_dlg.h"
#include "ui/progress_display.h"
#include "ui/results_view.h"

namespace {

using testing_support::ControlText;
using testing_support::DialogFixture;
using testing_support::HeldRows;
using testing_support::InfectedSample;
using testing_support::ProcessEventsOnce;
using testing_support::SortedRows;
using testing_support::StartScan;
using testing_support::TempDir;
using testing_support::WaitForScanEnd;
using Rows = std::vector<std::pair<std::string, std::string>>;

// `count` clean candidate files in folders of 50.
void WriteCleanFiles(const TempDir& tree, int count) {
    for (int i = 0; i < count; ++i) {
        tree.Write("d" + std::to_string(i / 50) + "/f" + std::to_string(i) + ".exe", "MZ clean");
    }
}

// Enough files that a scan held after its first rows (HeldOpens) has most of them still to read.
constexpr int kManyFiles = 10000;

class ScanFlowTest : public ::testing::Test, public DialogFixture {
  protected:
    QProgressBar& Progress() { return *dlg.Controls().Find<QProgressBar>(IDC_PROGRESS); }

    TempDir tree;
};

TEST_F(ScanFlowTest, ScanListsEveryCandidateWithItsVerdict) {
    tree.Write("clean.exe", "MZ nothing to see");
    tree.Write("sub/GAME.COM", InfectedSample(0));
    tree.Write("sub/deeper/tool.Exe", InfectedSample(5));
    tree.Write("notes.txt", InfectedSample(1));
    // A FIFO named like a program: listed, but never opened.
    ASSERT_EQ(mkfifo((tree.path() / "broken.exe").c_str(), 0644), 0);
    const std::string root = tree.str();

    StartScan(*this, root);
    EXPECT_EQ(ControlText(dlg, IDC_CHECK), "Остановить");
    WaitForScanEnd(dlg);

    const Rows expected = {
        {root + "/broken.exe", "Ошибка доступа, пропущен"},
        {root + "/clean.exe", "OK"},
        {root + "/sub/GAME.COM", "COM virus"},
        {root + "/sub/deeper/tool.Exe", "Windows 9x-virus"},
    };
    EXPECT_EQ(SortedRows(dlg), expected);
    EXPECT_EQ(dlg.Results().rowCount(), 4);
    EXPECT_EQ(ControlText(dlg, IDC_CHECKED), "4");
    EXPECT_EQ(ControlText(dlg, IDC_INFECTED), "2");
    EXPECT_EQ(ControlText(dlg, IDC_CURED), "0");
    EXPECT_EQ(ControlText(dlg, IDC_DELETED), "0");
    EXPECT_EQ(ControlText(dlg, IDC_CHECK), "Проверить");
    EXPECT_EQ(Progress().value(), 0);
    EXPECT_EQ(Progress().maximum(), 4 * ProgressDisplay::kStepsPerFile);
    // The window's scan is g_scan, under the names of the process-wide state.
    EXPECT_EQ(g_szFolder, root);
    EXPECT_EQ(g_wFiles, 4u);
    EXPECT_EQ(g_wInfected, 2u);
    EXPECT_FALSE(g_bScanning);
}

// The list shows a name that is not UTF-8 as CP866, but its row keeps the bytes that the cure
// will open.
TEST_F(ScanFlowTest, RowKeepsPathBytesThatAreNotUtf8) {
    const std::string name = "caf\xE9.exe";
    tree.Write(name, "MZ clean");
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    ASSERT_EQ(HeldRows(dlg), (Rows{{tree.str() + "/" + name, "OK"}}));
    const QString shown = dlg.Results().data(dlg.Results().index(0, 0), Qt::DisplayRole).toString();
    EXPECT_EQ(shown, QString::fromStdString(tree.str()) + "/cafщ.exe");
}

TEST_F(ScanFlowTest, EmptyChoiceShowsNoticeAndKeepsRows) {
    tree.Write("a.exe", "MZ clean");
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    prompter.QueueFolder(std::string());
    testing_support::ClickCheck(dlg);
    EXPECT_EQ(prompter.notices, std::vector<QString>{"Выберите путь для проверки!"});
    EXPECT_EQ(prompter.noticeOwner, &dlg);
    EXPECT_FALSE(dlg.IsScanRunning());
    EXPECT_EQ(HeldRows(dlg).size(), 1u);
}

TEST_F(ScanFlowTest, SecondScanStartsAfresh) {
    tree.Write("first/a.com", InfectedSample(0));
    tree.Write("first/b.exe", "MZ clean");
    tree.Write("first/c.exe", "MZ clean");
    tree.Write("second/d.exe", "MZ clean");
    tree.Write("second/e.exe", "MZ clean");
    StartScan(*this, tree.str() + "/first");
    WaitForScanEnd(dlg);
    ASSERT_EQ(ControlText(dlg, IDC_INFECTED), "1");

    StartScan(*this, tree.str() + "/second");
    WaitForScanEnd(dlg);
    EXPECT_EQ(SortedRows(dlg),
              (Rows{{tree.str() + "/second/d.exe", "OK"}, {tree.str() + "/second/e.exe", "OK"}}));
    EXPECT_EQ(dlg.Results().rowCount(), 2);
    EXPECT_EQ(ControlText(dlg, IDC_INFECTED), "0");
    EXPECT_EQ(ControlText(dlg, IDC_CHECKED), "2");
    EXPECT_EQ(ControlText(dlg, IDC_CHECK), "Проверить");
}

TEST_F(ScanFlowTest, StopAnsweredCancelLetsScanFinish) {
    WriteCleanFiles(tree, 300);
    StartScan(*this, tree.str());
    prompter.QueueAnswer(false);
    testing_support::ClickCheck(dlg);
    ASSERT_EQ(prompter.questions.size(), 1u);
    const auto& question = prompter.questions.front();
    EXPECT_EQ(question.text, "Вы действительно хотите прервать проверку?");
    EXPECT_EQ(question.caption, "Сообщение");
    EXPECT_EQ(question.icon, MessageIcon::Question);
    EXPECT_EQ(question.owner, &dlg);
    EXPECT_EQ(ControlText(dlg, IDC_CHECK), "Остановить");
    WaitForScanEnd(dlg);
    EXPECT_EQ(HeldRows(dlg).size(), 300u);
    EXPECT_EQ(ControlText(dlg, IDC_CHECKED), "300");
    EXPECT_EQ(Progress().text(), "Проверка завершена");
}

// The worker cannot list a file before the interface thread has taken its first updates, so a
// Stop right after the start comes before the scanning pass and lists nothing.
TEST_F(ScanFlowTest, StopAnsweredOkBeforeFirstFileListsNothing) {
    WriteCleanFiles(tree, 50);
    StartScan(*this, tree.str());
    prompter.QueueAnswer(true);
    testing_support::ClickCheck(dlg);
    EXPECT_EQ(ControlText(dlg, IDC_CHECK), "Проверить");
    WaitForScanEnd(dlg);
    EXPECT_TRUE(HeldRows(dlg).empty());
    EXPECT_EQ(ControlText(dlg, IDC_CHECK), "Проверить");
    EXPECT_EQ(Progress().value(), 0);
    // Told apart from a scan that found nothing, on the screen and to a screen reader.
    EXPECT_EQ(Progress().text(), "Проверка прервана");
    EXPECT_EQ(Progress().accessibleDescription(), "Проверка прервана");
}

TEST_F(ScanFlowTest, StopAnsweredOkMidScanKeepsRowsSoFar) {
    WriteCleanFiles(tree, kManyFiles);
    const testing_support::HeldOpens held(1);
    StartScan(*this, tree.str());
    while (HeldRows(dlg).empty()) {
        ProcessEventsOnce();
    }
    // The worker's updates reach the list at display rate: count the rows when the question
    // is up, when the list has caught up with the held worker.
    std::size_t atQuestion = 0;
    prompter.OnQuestion([&] { atQuestion = HeldRows(dlg).size(); });
    prompter.QueueAnswer(true);
    testing_support::ClickCheck(dlg);
    ASSERT_EQ(prompter.questions.size(), 1u);
    WaitForScanEnd(dlg);
    const std::size_t listed = HeldRows(dlg).size();
    EXPECT_GE(listed, atQuestion);
    // At most two more: the row that the worker was handing over as the question went up (it
    // had passed the hold just before), and the file in hand when it was released.
    EXPECT_LE(listed, atQuestion + 2);
    EXPECT_LT(listed, static_cast<std::size_t>(kManyFiles));
    EXPECT_EQ(ControlText(dlg, IDC_CHECKED), QString::number(listed));
}

struct CloseCase {
    const char* name;
    bool waitForFirstRow;
};

// Names the case in test listings.
void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseDuringScanTest : public ::testing::TestWithParam<CloseCase> {};

// Closing ends the scan: the worker is stopped and joined before the window goes, and no
// update of the worker reaches the window after the close has begun.
TEST_P(CloseDuringScanTest, EndsWorkerCleanly) {
    TempDir tree;
    WriteCleanFiles(tree, kManyFiles);
    const testing_support::HeldOpens held(1);
    std::size_t atClose = 0;
    {
        DialogFixture fixture;
        StartScan(fixture, tree.str());
        if (GetParam().waitForFirstRow) {
            while (HeldRows(fixture.dlg).empty()) {
                ProcessEventsOnce();
            }
        }
        fixture.dlg.reject();
        EXPECT_FALSE(fixture.dlg.IsScanRunning());
        atClose = HeldRows(fixture.dlg).size();
        for (int i = 0; i < 20; ++i) {
            ProcessEventsOnce();
        }
        EXPECT_EQ(HeldRows(fixture.dlg).size(), atClose);
    }
    EXPECT_LT(atClose, static_cast<std::size_t>(kManyFiles));
    EXPECT_EQ(g_scan.report, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseDuringScanTest,
                         ::testing::Values(CloseCase{"BeforeAnyUpdate", false},
                                           CloseCase{"AfterFirstRow", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// The About box is modal, but a scan behind it goes on to its end.
TEST_F(ScanFlowTest, ScanGoesOnBehindAboutBox) {
    WriteCleanFiles(tree, 200);
    StartScan(*this, tree.str());
    // Held here, the scan cannot end before the box is up.
    g_scan.hold.Hold();
    bool aboutWasUp = false;
    bool endedBehindBox = false;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        aboutWasUp = about != nullptr;
        g_scan.hold.Release();
        while (dlg.IsScanRunning()) {
            ProcessEventsOnce();
        }
        endedBehindBox = QApplication::activeModalWidget() == about;
        if (about != nullptr) {
            about->accept();
        }
    });
    QTest::mouseClick(dlg.Controls().Find<QPushButton>(IDC_ABOUT), Qt::LeftButton);
    g_scan.hold.Release();
    EXPECT_TRUE(aboutWasUp);
    EXPECT_TRUE(endedBehindBox);
    WaitForScanEnd(dlg);
    EXPECT_EQ(HeldRows(dlg).size(), 200u);
    EXPECT_EQ(ControlText(dlg, IDC_CHECKED), "200");
}

// A window whose scan timer ticks every few milliseconds, so that a test sees many ticks soon.
class ScanTimerTest : public ::testing::Test, public DialogFixture {
  protected:
    static constexpr std::chrono::milliseconds kTick{5};

    ScanTimerTest() : DialogFixture(kTick) {}

    TempDir tree;
};

// The scan time counts the timer's ticks while the scan runs (here, while the worker waits at
// its first file operation), and stops with the scan.
TEST_F(ScanTimerTest, ScanTimeCountsTicksUntilScanEnds) {
    tree.Write("a.exe", "MZ clean");
    std::promise<void> letGo;
    platform::SetFileFaultForTesting(
        [goAhead = letGo.get_future().share(),
         interfaceThread = std::this_thread::get_id()](platform::FileOp) {
            if (std::this_thread::get_id() != interfaceThread) {
                goAhead.wait_for(std::chrono::seconds(10));
            }
            return 0;
        });
    StartScan(*this, tree.str());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ControlText(dlg, IDC_TIME).toInt() >= 3; }, 10000))
        << "the scan time stayed at " << ControlText(dlg, IDC_TIME).toStdString();
    letGo.set_value();
    WaitForScanEnd(dlg);
    platform::SetFileFaultForTesting(nullptr);
    const QString atEnd = ControlText(dlg, IDC_TIME);
    EXPECT_EQ(atEnd, QString::number(g_nSeconds.load()));
    QTest::qWait(static_cast<int>(20 * kTick.count()));
    EXPECT_EQ(ControlText(dlg, IDC_TIME), atEnd);
}

// A walk that meets no candidate still shows life: a busy bar, and in the empty list the folder
// it has gone into, with each tick of the scan timer. Here the worker is held at the end of its
// counting pass, having entered every folder of the tree.
TEST_F(ScanTimerTest, WalkWithoutCandidatesShowsTheFolderItIsIn) {
    const std::string dosName = "\x88\x83\x90\x80";
    tree.Write(dosName + "/inner/readme.txt", "no program");
    StartScan(*this, tree.str());
    auto& progress = *dlg.Controls().Find<QProgressBar>(IDC_PROGRESS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.List().WalkText().isEmpty(); }, 10000));
    g_scan.hold.Hold();
    EXPECT_EQ(progress.minimum(), 0);
    EXPECT_EQ(progress.maximum(), 0);  // Qt's busy bar
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return dlg.List().WalkText() == "Идёт поиск файлов .exe и .com в папке\n" +
                                                QString::fromStdString(tree.str()) + "/ИГРА/inner";
        },
        10000))
        << dlg.List().WalkText().toStdString();
    g_scan.hold.Release();
    WaitForScanEnd(dlg);
    EXPECT_TRUE(dlg.List().WalkText().isEmpty());
    EXPECT_GT(progress.maximum(), 0);
    EXPECT_EQ(progress.text(), "Проверка завершена");
}

// The folder gives way to the first row, and the busy bar to the scan's progress.
TEST_F(ScanFlowTest, FirstRowEndsTheSignsOfTheWalk) {
    WriteCleanFiles(tree, 300);
    StartScan(*this, tree.str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Results().rowCount() > 0; }, 10000));
    EXPECT_TRUE(dlg.List().WalkText().isEmpty());
    EXPECT_EQ(Progress().maximum(), 300 * ProgressDisplay::kStepsPerFile);
    WaitForScanEnd(dlg);
}

TEST_F(ScanFlowTest, DoubleClickMarksRowForCureRequest) {
    tree.Write("a.com", InfectedSample(0));
    tree.Write("b.exe", "MZ clean");
    tree.Write("c.exe", "MZ clean");
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    EXPECT_EQ(g_scan.window->GetSelectionMark(), nullptr);

    testing_support::DoubleClickRow(dlg, 1);
    const RowRef mark = g_scan.window->GetSelectionMark();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark, dlg.Results().RowAt(1));
    EXPECT_EQ(HeldRows(dlg).size(), 3u);
}

// The cures write a row's new status through the window.
TEST_F(ScanFlowTest, NewStatusShowsInItsRow) {
    tree.Write("a.com", InfectedSample(0));
    tree.Write("b.exe", "MZ clean");
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    const Rows before = HeldRows(dlg);
    const std::size_t infected = before[0].second == "OK" ? 1 : 0;
    const RowRef row = dlg.Results().RowAt(infected);
    g_scan.report->SetItemStatus(row, CureOutcome::Cured, {});
    g_scan.report->SetDlgItemInt(IDC_CURED, 1);
    EXPECT_EQ(
        dlg.Results().data(dlg.Results().index(static_cast<int>(infected), 1), Qt::DisplayRole),
        "Вылечен");
    EXPECT_EQ(ControlText(dlg, IDC_CURED), "1");
}

// A folder that cannot be listed shows as a row of its own, counted nowhere; a double click on
// it asks nothing.
TEST_F(ScanFlowTest, UnlistableFolderShowsAsARowThatAsksNothing) {
    tree.Write("a.exe", "MZ clean");
    tree.Write("locked/b.exe", "MZ clean");
    int opens = 0;
    // Each pass opens the chosen folder first, then "locked".
    platform::SetFileFaultForTesting([&opens](platform::FileOp op) {
        return op == platform::FileOp::OpenFolder && ++opens % 2 == 0 ? EACCES : 0;
    });
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    platform::SetFileFaultForTesting(nullptr);
    const Rows expected = {{tree.str() + "/a.exe", "OK"},
                           {tree.str() + "/locked", "Ошибка доступа, пропущен"}};
    EXPECT_EQ(SortedRows(dlg), expected);
    EXPECT_EQ(ControlText(dlg, IDC_CHECKED), "1");
    EXPECT_EQ(Progress().maximum(), 1 * ProgressDisplay::kStepsPerFile);
    const int row = HeldRows(dlg)[0].first == expected[1].first ? 0 : 1;
    testing_support::DoubleClickRow(dlg, row);
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_EQ(SortedRows(dlg), expected);
}

}  // namespace
