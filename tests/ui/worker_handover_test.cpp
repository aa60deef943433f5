#include "ui/worker_handover.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Keeps the interface thread's event loop going until `done` holds; false on a time-out, which
// here means a call was never carried out.
template <typename Done>
bool ProcessEventsUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

struct QueueCase {
    const char* name;
    std::chrono::milliseconds interval;
    std::size_t maxQueued;
};

// Names the case in test listings.
void PrintTo(const QueueCase& c, std::ostream* out) {
    *out << c.name;
}

// A queue of one makes nearly every posted call wait, as a worker far ahead of the window does.
const QueueCase kQueues[] = {
    {"Default", milliseconds(20), 65536},
    {"NoInterval", milliseconds(0), 65536},
    {"QueueOfOne", milliseconds(20), 1},
};

class HandoverQueueTest : public ::testing::TestWithParam<QueueCase> {};

// Several callers post and call at random. Every call runs on the interface thread, each
// caller's in the order it made them; and when a Call() returns, every call its caller made
// before has run too.
TEST_P(HandoverQueueTest, EveryCallRunsOnInterfaceThreadInItsCallersOrder) {
    WorkerHandover handover(GetParam().interval, {}, GetParam().maxQueued);
    constexpr int kCallers = 3;
    constexpr int kCallsEach = 3000;
    const std::thread::id interfaceThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kCallers);  // touched on the interface thread only
    std::vector<std::atomic<int>> ranCount(kCallers);
    std::atomic<int> offThread{0};
    std::atomic<int> callsOvertaken{0};
    std::atomic<int> finished{0};

    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            const auto me = static_cast<std::size_t>(c);
            std::mt19937 random(static_cast<unsigned>(c));
            std::uniform_int_distribution<int> kind(0, 9);
            for (int i = 0; i < kCallsEach; ++i) {
                auto record = [&, me, i] {
                    seen[me].push_back(i);
                    ++ranCount[me];
                    if (std::this_thread::get_id() != interfaceThread) {
                        ++offThread;
                    }
                };
                if (kind(random) == 0) {
                    handover.Call(record);
                    if (ranCount[me] != i + 1) {
                        ++callsOvertaken;
                    }
                } else {
                    handover.Post(record);
                }
            }
            // The last call waits, so that everything posted has run once it returns.
            handover.Call([] {});
            ++finished;
        });
    }
    const bool allDone = ProcessEventsUntil([&] { return finished == kCallers; });
    if (!allDone) {
        handover.Close();  // frees the callers, so the test can end
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    ASSERT_TRUE(allDone) << "a call was never carried out";
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(callsOvertaken, 0);
    for (const std::vector<int>& calls : seen) {
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(kCallsEach));
        for (int i = 0; i < kCallsEach; ++i) {
            ASSERT_EQ(calls[static_cast<std::size_t>(i)], i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Queues, HandoverQueueTest, ::testing::ValuesIn(kQueues),
                         [](const auto& test) { return std::string(test.param.name); });

// Posting never waits for the interface thread while the queue has room: the calls are all
// queued while it takes no events, and run once it does.
TEST(WorkerHandoverTest, PostReturnsBeforeTheCallRuns) {
    WorkerHandover handover(milliseconds(0));
    int ran = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            handover.Post([&] { ++ran; });
        }
    });
    worker.join();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ran == 100; }));
}

// What the interface thread does after Drain() comes after every call posted before it,
// without a turn of the event loop.
TEST(WorkerHandoverTest, DrainCarriesOutWhatWasPosted) {
    WorkerHandover handover(milliseconds(20));
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            handover.Post([&order, i] { order.push_back(i); });
        }
    });
    worker.join();
    handover.Drain();
    order.push_back(100);
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i <= 100; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

// Every run that carries out calls ends with the run-end call, once, after all of them: what
// the calls changed can be shown there in one go. A run that carried out nothing does not call it.
TEST(WorkerHandoverTest, EveryRunEndsOnceAfterItsCalls) {
    std::vector<int> log;  // call numbers, and -1 for each run's end
    WorkerHandover handover(milliseconds(1), [&] { log.push_back(-1); });
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            if (i % 100 == 99) {
                handover.Call([&log, i] { log.push_back(i); });
            } else {
                handover.Post([&log, i] { log.push_back(i); });
            }
        }
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return std::ranges::find(log, 1999) != log.end(); }));
    worker.join();
    // Nothing left to carry out: no more run ends.
    handover.Drain();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(log.back(), -1);
    ASSERT_NE(log.front(), -1);
    int calls = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == -1) {
            EXPECT_NE(log[i - 1], -1) << "a run's end without a call before it, at " << i;
        } else {
            EXPECT_EQ(log[i], calls++);
        }
    }
    EXPECT_EQ(calls, 2000);
}

// A modal dialog runs an event loop of its own, nested in the caller's; the worker's calls
// must go on there, or the worker and a question on screen would wait for each other.
TEST(WorkerHandoverTest, CallsGoOnInsideModalDialog) {
    WorkerHandover handover(milliseconds(20), {}, 16);
    QDialog modal;
    std::atomic<bool> modalUp{false};
    int carriedOut = 0;
    QTimer::singleShot(0, &modal, [&] { modalUp = true; });

    std::thread worker([&] {
        while (!modalUp) {
            std::this_thread::sleep_for(milliseconds(1));
        }
        for (int i = 0; i < 2000; ++i) {
            if (i % 100 == 0) {
                handover.Call([&] { ++carriedOut; });
            } else {
                handover.Post([&] { ++carriedOut; });
            }
        }
        handover.Call([&] { modal.accept(); });
    });
    QTimer::singleShot(std::chrono::seconds(60), &modal, &QDialog::reject);
    const int result = modal.exec();
    worker.join();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(carriedOut, 2000);
}

// A call that opens a modal dialog runs the event loop again: the calls queued behind it are
// carried out there, still in order, and none twice. Everything is queued before the interface
// thread turns to it, so the run that opens the dialog holds them all.
TEST(WorkerHandoverTest, CallsBehindAModalCallRunInOrder) {
    WorkerHandover handover(milliseconds(0));
    std::vector<int> order;
    QDialog modal;
    bool behindRanInModal = false;
    std::thread worker([&] {
        handover.Post([&] {
            order.push_back(0);
            QTimer::singleShot(0, &modal, [&] {
                behindRanInModal = ProcessEventsUntil([&] { return order.size() == 51; });
                modal.accept();
            });
            modal.exec();
        });
        for (int i = 1; i <= 50; ++i) {
            handover.Post([&order, i] { order.push_back(i); });
        }
    });
    worker.join();
    EXPECT_TRUE(ProcessEventsUntil([&] { return order.size() == 51 && !modal.isVisible(); }));
    EXPECT_TRUE(behindRanInModal);
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i <= 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

// A worker that posts without pause must not starve the event loop: between runs of calls the
// interface thread paints and takes input.
TEST(WorkerHandoverTest, EventLoopKeepsTurningWhileFlooded) {
    WorkerHandover handover(milliseconds(0), {}, 1024);
    std::atomic<int> ticks{0};
    QTimer timer;
    timer.setInterval(milliseconds(2));
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::thread worker([&] {
        while (!stop) {
            handover.Post([&] { ++calls; });
        }
    });
    // Ticks only count once the flood is on.
    EXPECT_TRUE(ProcessEventsUntil([&] { return calls > 1000; }));
    ticks = 0;
    const long floodedFrom = calls;
    // Timer ticks while the calls go on; how the two interleave is the scheduler's business.
    EXPECT_TRUE(ProcessEventsUntil([&] { return ticks >= 5 && calls > floodedFrom; }));
    stop = true;
    handover.Close();
    worker.join();
}

TEST(WorkerHandoverTest, CallsAfterCloseAreDropped) {
    WorkerHandover handover(milliseconds(0));
    handover.Close();
    bool ran = false;
    std::thread worker([&] {
        handover.Post([&] { ran = true; });
        handover.Call([&] { ran = true; });
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

// The call may be waiting for the interface thread or not yet made when Close() comes: either
// way neither it nor what was posted before it runs, and its caller goes on.
TEST(WorkerHandoverTest, CloseFreesWaitingCallerAndDropsTheQueue) {
    WorkerHandover handover(milliseconds(0));
    std::atomic<bool> posted{false};
    std::atomic<bool> returned{false};
    bool ran = false;
    std::thread worker([&] {
        handover.Post([&] { ran = true; });
        posted = true;
        handover.Call([&] { ran = true; });
        returned = true;
    });
    while (!posted) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    handover.Close();
    worker.join();
    QCoreApplication::processEvents();  // the wake-up that is still on its way finds nothing
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran);
}

}  // namespace
