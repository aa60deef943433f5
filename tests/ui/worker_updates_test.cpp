#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scan/scan_state.h"
#include "tests/ui/dialog_driver.h"

namespace {

using testing_support::ControlText;
using testing_support::DialogFixture;

struct UpdatesCase {
    const char* name;
    int rows;
    int askEvery;  // the worker asks a question after every so many rows; 0: only at the end
};

void PrintTo(const UpdatesCase& c, std::ostream* out) {
    *out << c.name;
}

// Questions make runs of updates as short as one (a row that moves no counter) or of a hundred
// rows; 70,000 rows handed over without a pause put the worker far enough ahead that it must
// wait for the interface thread.
const UpdatesCase kUpdates[] = {
    {"OneRowARun", 100, 1},
    {"ShortRuns", 3000, 100},
    {"WorkerFarAhead", 70000, 0},
};

class WorkerUpdatesTest : public ::testing::TestWithParam<UpdatesCase>, public DialogFixture {};

RowRef NewRow(int index) {
    auto row = std::make_shared<ResultRow>();
    row->index = static_cast<std::uint32_t>(index);
    row->path = "/t/f" + std::to_string(index) + ".exe";
    return row;
}

// The worker's files' rows, the parts of files read and the rows that move no counter reach
// the list in the order they were handed over, none lost; and what the worker does next (here
// a question) comes after every row handed over before it.
TEST_P(WorkerUpdatesTest, ReachTheListInOrderBeforeTheWorkersNextCall) {
    const UpdatesCase& c = GetParam();
    std::vector<std::size_t> rowsAtQuestion;
    prompter.OnQuestion([&] { rowsAtQuestion.push_back(dlg.Results().HeldRows()); });

    std::atomic<bool> done{false};
    std::uint32_t checked = 0;
    std::uint32_t infected = 0;
    std::thread worker([&] {
        for (int i = 0; i < c.rows; ++i) {
            if (i % 7 == 3) {
                g_scan.report->AddFolderResult(NewRow(i));
            } else {
                FileUpdate update;
                update.progressPos = checked;
                update.row = NewRow(i);
                if (i % 11 == 0) {
                    update.row->result = RowResult::Infected(0);
                    update.infected = ++infected;
                }
                update.checked = ++checked;
                g_scan.report->AddFileProgress(checked, 128);
                g_scan.report->AddFileResult(update);
            }
            if (c.askEvery != 0 && (i + 1) % c.askEvery == 0) {
                g_scan.window->AskOkCancel("next", "", MessageIcon::Question);
            }
        }
        g_scan.window->AskOkCancel("last", "", MessageIcon::Question);
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 60000);
    if (!finished) {
        dlg.reject();  // frees a worker left waiting, so that the test can end
    }
    worker.join();
    ASSERT_TRUE(finished) << "an update was never taken in";

    std::vector<std::size_t> expected;
    for (int asked = c.askEvery; c.askEvery != 0 && asked <= c.rows; asked += c.askEvery) {
        expected.push_back(static_cast<std::size_t>(asked));
    }
    expected.push_back(static_cast<std::size_t>(c.rows));
    EXPECT_EQ(rowsAtQuestion, expected);
    ASSERT_EQ(dlg.Results().HeldRows(), static_cast<std::size_t>(c.rows));
    for (int i = 0; i < c.rows; ++i) {
        ASSERT_EQ(dlg.Results().Row(static_cast<std::size_t>(i)).path, NewRow(i)->path)
            << "row " << i;
    }
    EXPECT_EQ(ControlText(dlg, IDC_CHECKED), QString::number(checked));
    EXPECT_EQ(ControlText(dlg, IDC_INFECTED), QString::number(infected));
}

INSTANTIATE_TEST_SUITE_P(Runs, WorkerUpdatesTest, ::testing::ValuesIn(kUpdates),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
