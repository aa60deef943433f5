#include <sys/stat.h>

// Double clicks in the results list of the real window, answered through the test's prompter,
// curing real files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <map>

#include "samples/dos_samples.h"
#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driver.h"
#include "ui/results_view.h"

namespace {

using testing_support::ControlText;
using testing_support::DialogFixture;
using testing_support::DoubleClickRow;
using testing_support::HeldRows;
using testing_support::StartScan;
using testing_support::TempDir;
using testing_support::WaitForScanEnd;

const QString kCureQuestion = "Файл заражен вирусом для попытки вылечить его нажмите OK.";

class CureGuiTest : public ::testing::Test, public DialogFixture {
  protected:
    void SetUp() override {
        tree.Write("hello.com", samples::InfectedCom(program));
        tree.Write("editor.com", samples::OverwrittenProgram(1));
        tree.Write("clean.exe", "MZ clean");
        // A FIFO named like a program: listed, but never opened.
        ASSERT_EQ(mkfifo((tree.path() / "broken.exe").c_str(), 0644), 0);
    }

    // The row of `name` in the list, whatever the folder's enumeration order.
    int RowOf(const std::string& name) {
        const auto rows = HeldRows(dlg);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].first == tree.str() + "/" + name) {
                return static_cast<int>(i);
            }
        }
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    std::string StatusOf(const std::string& name) {
        return HeldRows(dlg)[static_cast<std::size_t>(RowOf(name))].second;
    }
    // Double-clicks the row of `name`; a question it asks is answered `ok`. Returns whether
    // the question was asked.
    bool DoubleClick(const std::string& name, bool ok = false) {
        return DoubleClickAt(RowOf(name), ok);
    }
    bool DoubleClickAt(int row, bool ok = false) {
        const std::size_t asked = prompter.questions.size();
        if (ok) {
            prompter.QueueAnswer(true);
        }
        DoubleClickRow(dlg, row);
        return prompter.questions.size() > asked;
    }

    const std::vector<std::uint8_t> program = samples::CleanProgram(900);
    TempDir tree;
};

TEST_F(CureGuiTest, RowsWithFinalStatusesAskNothing) {
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    for (const char* name : {"clean.exe", "broken.exe"}) {
        SCOPED_TRACE(name);
        const auto before = HeldRows(dlg);
        EXPECT_FALSE(DoubleClick(name));
        EXPECT_EQ(HeldRows(dlg), before);
    }
}

TEST_F(CureGuiTest, CancelChangesNothingAndOkCures) {
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    const auto infectedBytes = testing_support::ReadBytes(tree.path() / "hello.com");

    ASSERT_TRUE(DoubleClick("hello.com"));  // cancelled
    const auto& question = prompter.questions.back();
    EXPECT_EQ(question.text,
              kCureQuestion + "\nФайл: " + QString::fromStdString(tree.str()) + "/hello.com");
    EXPECT_EQ(question.caption, "Сообщение");
    EXPECT_EQ(question.icon, MessageIcon::Exclamation);
    EXPECT_EQ(StatusOf("hello.com"), "COM virus");
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "hello.com"), infectedBytes);
    EXPECT_EQ(ControlText(dlg, IDC_CURED), "0");

    ASSERT_TRUE(DoubleClick("hello.com", true));
    EXPECT_EQ(StatusOf("hello.com"), "Вылечен");
    EXPECT_EQ(ControlText(dlg, IDC_CURED), "1");
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "hello.com"), program);
    // Cured is final: no further question.
    EXPECT_FALSE(DoubleClick("hello.com"));

    ASSERT_TRUE(DoubleClick("editor.com", true));
    EXPECT_EQ(StatusOf("editor.com"), "Неизлечим, удалён");
    EXPECT_EQ(ControlText(dlg, IDC_DELETED), "1");
    EXPECT_FALSE(std::filesystem::exists(tree.path() / "editor.com"));
    EXPECT_FALSE(DoubleClick("editor.com"));
    EXPECT_EQ(ControlText(dlg, IDC_CHECKED), "4");
    EXPECT_EQ(ControlText(dlg, IDC_INFECTED), "2");
    EXPECT_EQ(g_nCured.load(), 1u);
    EXPECT_EQ(g_nDeleted.load(), 1u);
}

// A double click acts on the row under the pointer only: beside the rows it asks nothing, even
// with an infected row marked a moment before.
TEST_F(CureGuiTest, DoubleClickBesideTheRowsAsksNothing) {
    QTest::mouseDClick(dlg.List().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(prompter.questions.empty());  // an empty list

    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    const auto infectedBytes = testing_support::ReadBytes(tree.path() / "hello.com");
    const int infected = RowOf("hello.com");
    ResultsView& list = dlg.List();
    const QPoint onRow = list.visualRect(dlg.Order().index(infected, 0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    ASSERT_EQ(list.MarkedRow()->path, tree.str() + "/hello.com");

    const int last = dlg.Order().rowCount() - 1;
    const QRect lastRow = list.visualRect(dlg.Order().index(last, 1));
    const QPoint belowRows(lastRow.center().x(), lastRow.bottom() + 3 * lastRow.height());
    ASSERT_LT(belowRows.y(), list.viewport()->height());
    for (int i = 0; i < 2; ++i) {
        prompter.QueueAnswer(true);  // what an OK would do, were it asked
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, belowRows);
    }
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_EQ(StatusOf("hello.com"), "COM virus");
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "hello.com"), infectedBytes);

    // A double click on another row asks about that row, not the one marked before.
    EXPECT_FALSE(DoubleClick("clean.exe"));
    EXPECT_TRUE(prompter.questions.empty());
}

// Sorted, the rows shown are not the rows in walk order: the cure still works on the row
// double-clicked, and its new status shows on that row, which keeps its place.
TEST_F(CureGuiTest, CureOnASortedRowCuresThatRow) {
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    const auto walkOrder = HeldRows(dlg);
    // One of the two orders puts the row elsewhere than the walk did.
    auto shownAt = [&](Qt::SortOrder order) {
        dlg.Order().sort(0, order);
        const std::vector<std::string> shown = testing_support::ShownPaths(dlg);
        return static_cast<int>(std::find(shown.begin(), shown.end(), tree.str() + "/hello.com") -
                                shown.begin());
    };
    int row = shownAt(Qt::AscendingOrder);
    if (row == RowOf("hello.com")) {
        row = shownAt(Qt::DescendingOrder);
    }
    ASSERT_NE(row, RowOf("hello.com"));
    const std::vector<std::string> shown = testing_support::ShownPaths(dlg);

    ASSERT_TRUE(DoubleClickAt(row, true));
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "hello.com"), program);
    EXPECT_EQ(testing_support::ShownPaths(dlg), shown);
    EXPECT_EQ(dlg.Order().data(dlg.Order().index(row, 1), Qt::DisplayRole), "Вылечен");
    auto expected = walkOrder;
    expected[static_cast<std::size_t>(RowOf("hello.com"))].second = "Вылечен";
    EXPECT_EQ(HeldRows(dlg), expected);
    EXPECT_EQ(ControlText(dlg, IDC_CURED), "1");
}

// The context menu's cure, by mouse or from the keyboard (the menu key on the marked row),
// asks the same question as a double click, about the row it was opened on.
TEST_F(CureGuiTest, ContextMenuCureAsksAboutItsRow) {
    StartScan(*this, tree.str());
    WaitForScanEnd(dlg);
    ResultsView& list = dlg.List();
    const QPoint onRow = list.visualRect(dlg.Order().index(RowOf("editor.com"), 0)).center();
    testing_support::ChooseFromContextMenu(dlg, onRow, "Вылечить...");
    ASSERT_EQ(prompter.questions.size(), 1u);
    // The overwritten program cannot be restored: the question says OK deletes the file.
    EXPECT_EQ(prompter.questions[0].text,
              kCureQuestion + "\nФайл: " + QString::fromStdString(tree.str()) +
                  "/editor.com\nПрограмму из этого файла не восстановить: после OK он будет "
                  "удалён.");
    EXPECT_EQ(StatusOf("editor.com"), "Overwrite 1");

    list.setFocus();
    list.setCurrentIndex(dlg.Order().index(RowOf("hello.com"), 0));
    prompter.QueueAnswer(true);
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) {
                menu->setActiveAction(menu->defaultAction());
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
    });
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(list.viewport(), &byKey);
    EXPECT_EQ(prompter.questions.size(), 2u);
    EXPECT_EQ(StatusOf("hello.com"), "Вылечен");
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "hello.com"), program);
}

// While the question is up the scan goes on appending rows; the cure then works on the row and
// the file asked about. The scan is held part-way until the question is up.
TEST_F(CureGuiTest, CureDuringAScanWorksOnTheRowAskedAbout) {
    TempDir scanned;
    std::filesystem::create_directory(scanned.path() / "x");
    std::filesystem::create_directory(scanned.path() / "y");
    // The folder listed first gets the infected file, the other one many clean files, so that
    // the infected row comes first and the scan still runs when it is double-clicked.
    const std::vector<std::string> order = testing_support::Listing(scanned.path());
    ASSERT_EQ(order.size(), 2u);
    const std::filesystem::path infected =
        scanned.Write(order[0] + "/hello.com", samples::InfectedCom(program));
    for (int i = 0; i < 10000; ++i) {
        scanned.Write(order[1] + "/d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".exe",
                      "MZ clean");
    }
    testing_support::HeldOpens held(2);
    StartScan(*this, scanned.str());
    while (HeldRows(dlg).size() < 2) {
        QTest::qWait(1);
    }
    // Held for a moment, the scan is still on while a clean row and the infected one, answered
    // Cancel, are double-clicked.
    g_scan.hold.Hold();
    ASSERT_TRUE(g_bScanning);
    EXPECT_FALSE(DoubleClickAt(1));
    EXPECT_TRUE(DoubleClickAt(0));
    EXPECT_EQ(HeldRows(dlg)[0].second, "COM virus");
    EXPECT_EQ(testing_support::ReadBytes(infected), samples::InfectedCom(program));
    g_scan.hold.Release();
    std::size_t rowsWhenAsked = 0;
    std::size_t rowsWhenAnswered = 0;
    prompter.OnQuestion([&] {
        rowsWhenAsked = HeldRows(dlg).size();
        held.Release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return HeldRows(dlg).size() > rowsWhenAsked; }, 10000));
        rowsWhenAnswered = HeldRows(dlg).size();
    });
    prompter.QueueAnswer(true);
    DoubleClickRow(dlg, 0);
    WaitForScanEnd(dlg);

    EXPECT_GT(rowsWhenAnswered, rowsWhenAsked);
    const auto rows = HeldRows(dlg);
    ASSERT_EQ(rows.size(), 10001u);
    EXPECT_EQ(rows[0], std::make_pair(infected.string(), std::string("Вылечен")));
    EXPECT_EQ(testing_support::ReadBytes(infected), program);
    EXPECT_EQ(ControlText(dlg, IDC_CURED), "1");
}

}  // namespace
