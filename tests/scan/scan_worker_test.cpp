#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "scan/scan_hold.h"
#include "scan/scan_state.h"
#include "scan/scan_worker.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RecordingWindow;
using testing_support::TempDir;

class ScanWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hDlg = &window;
        g_bScanning = false;
        g_bAbort = false;
    }
    void TearDown() override {
        controller.Close();
        controller.Join();
        g_hDlg = nullptr;
    }
    void WaitForWorker() {
        while (controller.IsWorkerRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        controller.Join();
    }

    RecordingWindow window;
    ScanController controller;
    TempDir tree;
};

TEST_F(ScanWorkerTest, CancelledBrowserChangesNothing) {
    controller.OnCheck();
    EXPECT_EQ(window.Calls(), std::vector<std::string>{"browse Выберите каталог для проверки"});
    EXPECT_FALSE(controller.IsWorkerRunning());
    EXPECT_FALSE(g_bScanning);
}

TEST_F(ScanWorkerTest, ChoiceWithoutPathShowsNoticeOnly) {
    window.QueueFolder(std::string());
    controller.OnCheck();
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"browse Выберите каталог для проверки",
                                                        "notice Выберите путь для проверки!"}));
    EXPECT_FALSE(controller.IsWorkerRunning());
}

TEST_F(ScanWorkerTest, WholeScanReportsInOrder) {
    tree.Write("a.exe", "clean");
    window.QueueFolder(tree.str());
    controller.OnCheck();
    WaitForWorker();
    const std::vector<std::string> expected = {
        "browse Выберите каталог для проверки",
        "clear",
        "text 1002 Остановить",
        "int 1005 0",
        "int 1009 0",
        "int 1006 0",
        "int 1007 0",
        "int 1004 0",
        "timer on",
        "range 1",
        "pos 0",
        "pos 0",
        "row 0 " + tree.str() + "/a.exe OK",
        "int 1004 1",
        "pos 0",
        "text 1002 Проверить",
        "timer off",
    };
    EXPECT_EQ(window.Calls(), expected);
    EXPECT_FALSE(g_bScanning);
}

TEST_F(ScanWorkerTest, TimerShowsWholeSecondsElapsed) {
    g_nSeconds = 0;
    controller.OnTimer(1);
    controller.OnTimer(2);
    controller.OnTimer(1);
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"int 1009 1", "int 1009 2"}));
}

}  // namespace
