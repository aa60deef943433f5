/*
 * Drives a ScanController from the test thread, which plays the part of the interface thread,
 * while the scan runs on a worker of its own. The window is a RecordingWindow, so a test queues
 * the answers to the folder browser and the question first, then calls OnCheck and compares the
 * recorded calls, labels and rows. Timing is fixed by hooks that hold the worker inside a chosen
 * call or act at a chosen folder open. Final results are read after the worker has been waited
 * for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/file_fault.h"
#include "scan/scan_hold.h"
#include "scan/scan_run.h"
#include "scan/scan_worker.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::RecordingWindow;
using testing_support::TempDir;

class ScanWorkerTest : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT as well, so a worker still going is ended before the members it
    // reports to are destroyed.
    void TearDown() override {
        controller.Close();
        controller.Join();
    }
    void WaitForWorker() {
        while (controller.IsWorkerRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        controller.Join();
    }

    // A tree of `count` clean candidates, one per folder so the walk order is known.
    void MakeTree(int count) {
        for (int i = 0; i < count; ++i) {
            tree.Write("d" + std::to_string(i) + "/f.exe", "clean");
        }
    }
    // Compares from position 0 only: "browse" counts "browse Выберите каталог для проверки" but
    // not a call holding the word further on.
    std::size_t CountCalls(const std::string& prefix) const {
        const auto calls = window.Calls();
        return static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [&](const auto& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // Starts a scan of a tree of `files` files and blocks its worker inside the first call
    // that `matches`; the worker goes on once the returned promise is set.
    std::shared_ptr<std::promise<void>> StartScanPausedAt(
        int files, std::function<bool(const std::string&)> matches) {
        // The worker waits on a future of the returned promise. A test that leaves early destroys
        // that promise, which also makes the future ready, so the worker is not left blocked when
        // TearDown joins it.
        MakeTree(files);
        auto arrived = std::make_shared<std::promise<void>>();
        auto go = std::make_shared<std::promise<void>>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Taken here because inside the hook get_id() names whichever thread made the call.
        const auto interfaceThread = std::this_thread::get_id();
        window.OnCall([=, released = go->get_future().share()](const std::string& call) {
            // The order of the tests matters: calls of the interface thread never block it, and a
            // call that does not match leaves the single pause unused. exchange(true) returns
            // false only the first time; a second set_value on `arrived` would throw.
            if (std::this_thread::get_id() == interfaceThread || !matches(call) ||
                done->exchange(true)) {
                return;
            }
            arrived->set_value();
            released.wait();
        });
        window.QueueFolder(tree.str());
        controller.OnCheck();
        // Returns once the worker is inside the hook; if no call of the worker matches, this waits
        // forever.
        arrived->get_future().wait();
        return go;
    }
    static bool IsFirstRow(const std::string& call) { return call.rfind("row 0", 0) == 0; }

    // The order of these members is a rule: `scan` points to `window` and `controller` is built on
    // `scan`, so each is constructed after what it uses and destroyed before it.
    RecordingWindow window;
    ScanRun scan{&window, &window};
    ScanController controller{scan};
    TempDir tree;
};

TEST_F(ScanWorkerTest, CancelledBrowserChangesNothing) {
    controller.OnCheck();
    EXPECT_EQ(window.Calls(), std::vector<std::string>{"browse Выберите каталог для проверки"});
    EXPECT_FALSE(controller.IsWorkerRunning());
    EXPECT_FALSE(scan.scanning);
}

TEST_F(ScanWorkerTest, ChoiceWithoutPathShowsNoticeOnly) {
    // An empty string is a choice made without a path, unlike the empty queue of the test above,
    // which stands for a cancelled browser.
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
    // The whole list is compared, so an extra, lost or reordered call fails. One candidate gives
    // "range 1"; the second "pos 0" is the step sent ahead of the row, and the last one puts the
    // bar back.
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
    EXPECT_FALSE(scan.scanning);
}

TEST_F(ScanWorkerTest, SecondScanResetsEveryLabelIncludingChecked) {
    MakeTree(3);
    TempDir empty;
    window.QueueFolder(tree.str());
    controller.OnCheck();
    WaitForWorker();
    EXPECT_EQ(window.Label(IDC_CHECKED), "3");
    // A clean tree cures nothing, so a counter left over from an earlier scan is set by hand;
    // without a reset the label could show 7.
    scan.cured = 7;
    window.QueueFolder(empty.str());
    controller.OnCheck();
    WaitForWorker();
    for (ControlId id : {IDC_CHECKED, IDC_INFECTED, IDC_CURED, IDC_DELETED, IDC_TIME}) {
        EXPECT_EQ(window.Label(id), "0") << id;
    }
    EXPECT_EQ(window.Label(IDC_CHECK), "Проверить");
    EXPECT_TRUE(window.Rows().empty());
}

TEST_F(ScanWorkerTest, StopAnsweredCancelHoldsThenGoesOnWithNoFileSkipped) {
    const auto go = StartScanPausedAt(5, IsFirstRow);
    window.QueueAnswer(false);
    std::size_t callsWhileHeld = 0;
    window.OnQuestion([&] {
        go->set_value();
        // Gives the worker time to finish the calls of the file in hand and reach the hold; a
        // count taken at once would mistake those calls for a broken hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        callsWhileHeld = window.Calls().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Held: the worker sent nothing more while the question stayed up.
        EXPECT_EQ(window.Calls().size(), callsWhileHeld);
    });
    controller.OnCheck();
    WaitForWorker();
    EXPECT_EQ(window.Rows().size(), 5u);
    EXPECT_EQ(CountCalls("ask Сообщение Вы действительно хотите прервать проверку? ?"), 1u);
    EXPECT_EQ(window.Label(IDC_CHECKED), "5");
}

TEST_F(ScanWorkerTest, StopAnsweredOkEndsTheScanAfterAtMostTheFileInHand) {
    const auto go = StartScanPausedAt(5, IsFirstRow);
    window.QueueAnswer(true);
    window.OnQuestion([&] { go->set_value(); });
    controller.OnCheck();
    EXPECT_FALSE(scan.scanning);
    EXPECT_EQ(window.Label(IDC_CHECK), "Проверить");
    WaitForWorker();
    // The row the worker was paused in, plus at most one file it had gone on to before the answer
    // took effect.
    EXPECT_LE(window.Rows().size(), 2u);
    const auto calls = window.Calls();
    EXPECT_EQ(calls.back(), "timer off");
    EXPECT_FALSE(window.TimerRunning());
}

TEST_F(ScanWorkerTest, CheckIsRefusedWhileAStoppedWorkerUnwinds) {
    // The worker sends this text near its end, so it is paused with the scan over but the thread
    // still running.
    const auto go =
        StartScanPausedAt(2, [](const std::string& c) { return c == "text 1002 Проверить"; });
    ASSERT_TRUE(controller.IsWorkerRunning());
    controller.OnCheck();  // the flag is already false: this would be a new start
    EXPECT_EQ(CountCalls("browse"), 1u);
    go->set_value();
    WaitForWorker();
    // The hook is still installed, but its pause is used up, so the same text from this scan
    // passes.
    window.QueueFolder(tree.str());
    controller.OnCheck();
    WaitForWorker();
    EXPECT_EQ(CountCalls("browse"), 2u);
}

TEST_F(ScanWorkerTest, CloseEndsTheScanWithoutFurtherRows) {
    const auto go = StartScanPausedAt(5, IsFirstRow);
    // Called while the worker is still blocked in the hook, so Close must return without waiting
    // for it.
    controller.Close();
    go->set_value();
    WaitForWorker();
    EXPECT_EQ(window.Rows().size(), 1u);
}

// Stop during a walk that meets no candidate: the walk ends at the next entry (no later folder
// is opened), the worker returns, and the button starts a new scan at once. One thread walks, so
// that the stop comes at an exact open.
TEST_F(ScanWorkerTest, StopEndsAWalkWithoutCandidatesAndTheButtonWorksAgain) {
    scan.scanThreads = 1;
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) {
            tree.Write("d" + std::to_string(i) + "/e/f" + std::to_string(j) + ".txt", "text");
        }
    }
    // A full pass opens 41 folders: the chosen one, 20 "d" folders and 20 "e" folders. Open 51 is
    // therefore the tenth of the scanning pass.
    for (const int stopAt : {10, 41 + 10}) {  // in the counting pass, in the scanning pass
        SCOPED_TRACE(stopAt);
        std::atomic<int> opens{0};
        std::atomic<int> opensAfterStop{0};
        platform::SetFileFaultForTesting([&](platform::FileOp op) {
            if (op == platform::FileOp::OpenFolder) {
                // Read before the stop below, so the open that triggers it is not counted as a
                // late one.
                opensAfterStop += scan.scanning ? 0 : 1;
                if (++opens == stopAt) {
                    controller.OnCheck();  // the question is answered OK
                }
            }
            return 0;
        });
        window.QueueFolder(tree.str());
        controller.OnCheck();
        WaitForWorker();
        // The hook refers to this round's local counters, so it is removed before they go, and
        // only after the worker has ended.
        platform::SetFileFaultForTesting(nullptr);
        EXPECT_EQ(opens, stopAt);
        EXPECT_EQ(opensAfterStop, 0);
        EXPECT_EQ(window.Label(IDC_CHECK), "Проверить");
        EXPECT_FALSE(window.TimerRunning());
    }
    EXPECT_EQ(CountCalls("browse"), 2u);
    EXPECT_EQ(CountCalls("ask"), 2u);
    EXPECT_TRUE(window.Rows().empty());
}

TEST_F(ScanWorkerTest, TimerShowsWholeSecondsElapsed) {
    // Only the calls with 1 advance the time, from 1 to 2; the call with 2 sends nothing.
    controller.OnTimer(1);
    controller.OnTimer(2);
    controller.OnTimer(1);
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"int 1009 1", "int 1009 2"}));
}

// Two scans in one process, each with its own window and counters, both mid-walk at once: each
// worker is held inside its first row until both have arrived there.
TEST(TwoScansTest, RunAtOnceEachReportingOnlyItsOwnTree) {
    struct Side {
        RecordingWindow window;
        ScanRun scan{&window, &window};
        ScanController controller{scan};
        TempDir tree;
        std::promise<void> arrived;
    };
    Side sides[2];
    std::promise<void> bothArrived;
    // Shared, because both workers wait for the one release.
    const std::shared_future<void> go = bothArrived.get_future().share();
    for (int s = 0; s < 2; ++s) {
        Side& side = sides[s];
        // Three files on one side and four on the other, so counters mixed between the scans would
        // show.
        for (int i = 0; i < 3 + s; ++i) {
            side.tree.Write("d" + std::to_string(i) + "/f" + std::to_string(s) + ".exe", "clean");
        }
        side.window.OnCall([&side, go, first = std::make_shared<std::atomic<bool>>(true),
                            interfaceThread = std::this_thread::get_id()](const std::string& call) {
            if (std::this_thread::get_id() != interfaceThread && call.rfind("row 0", 0) == 0 &&
                first->exchange(false)) {
                side.arrived.set_value();
                go.wait();
            }
        });
        side.window.QueueFolder(side.tree.str());
        side.controller.OnCheck();
    }
    // Passes only if both workers are in their first row together; scans that ran one after the
    // other would hang here.
    for (Side& side : sides) {
        side.arrived.get_future().wait();
    }
    EXPECT_TRUE(sides[0].scan.scanning);
    EXPECT_TRUE(sides[1].scan.scanning);
    bothArrived.set_value();
    for (int s = 0; s < 2; ++s) {
        Side& side = sides[s];
        while (side.controller.IsWorkerRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        side.controller.Join();
        const auto rows = side.window.Rows();
        ASSERT_EQ(rows.size(), 3u + static_cast<unsigned>(s));
        for (const RowRef& row : rows) {
            // The added "/" keeps a folder whose name merely begins with this tree's name from
            // matching.
            EXPECT_EQ(row->path.rfind(side.tree.str() + "/", 0), 0u) << row->path;
        }
        EXPECT_EQ(side.window.Label(IDC_CHECKED), std::to_string(3 + s));
        EXPECT_EQ(side.scan.files, 3u + static_cast<unsigned>(s));
        EXPECT_EQ(side.window.Label(IDC_CHECK), "Проверить");
    }
}

}  // namespace
