#include <sys/stat.h>

// Double clicks in the results list of the real window, answered through the test's prompter,
// curing real files.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <map>

#include "samples/dos_samples.h"
#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driver.h"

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
    EXPECT_EQ(question.text, kCureQuestion);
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
}

// While the question is up the scan goes on appending rows; the cure then works on the row and
// the file asked about.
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
    StartScan(*this, scanned.str());
    while (HeldRows(dlg).size() < 2) {
        QTest::qWait(1);
    }
    // Held for a moment, the scan is still on while a clean row and the infected one, answered
    // Cancel, are double-clicked.
    g_scanHold.Hold();
    ASSERT_TRUE(g_bScanning);
    EXPECT_FALSE(DoubleClickAt(1));
    EXPECT_TRUE(DoubleClickAt(0));
    EXPECT_EQ(HeldRows(dlg)[0].second, "COM virus");
    EXPECT_EQ(testing_support::ReadBytes(infected), samples::InfectedCom(program));
    g_scanHold.Release();
    std::size_t rowsWhenAsked = 0;
    std::size_t rowsWhenAnswered = 0;
    prompter.OnQuestion([&] {
        rowsWhenAsked = HeldRows(dlg).size();
        QTest::qWait(100);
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
