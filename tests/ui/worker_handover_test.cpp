#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "ui/worker_handover.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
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

struct TimingCase {
    const char* name;
    HandoverTiming timing;
};

// Names the case in test listings.
void PrintTo(const TimingCase& c, std::ostream* out) {
    *out << c.name;
}

// Without spins every call needs a wake-up, and without a budget every run ends after one call:
// the paths past the end of a spin and past the budget are taken all the time.
const TimingCase kTimings[] = {
    {"Default", HandoverTiming()},
    {"NoSpin", HandoverTiming{nanoseconds(0), nanoseconds(0), milliseconds(8)}},
    {"NoBudget", HandoverTiming{microseconds(50), microseconds(50), nanoseconds(0)}},
    {"ShortSpins", HandoverTiming{microseconds(2), microseconds(2), microseconds(20)}},
};

class HandoverTimingTest : public ::testing::TestWithParam<TimingCase> {};

// Several callers, each pausing at random for about as long as the spins last, so that calls
// keep arriving just as the other side stops waiting for them.
TEST_P(HandoverTimingTest, EveryCallRunsOnInterfaceThreadInItsCallersOrder) {
    WorkerHandover handover(GetParam().timing);
    constexpr int kCallers = 3;
    constexpr int kCallsEach = 2000;
    const std::thread::id interfaceThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kCallers);  // touched on the interface thread only
    int offThread = 0;
    std::atomic<int> finished{0};

    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            std::mt19937 random(static_cast<unsigned>(c));
            std::uniform_int_distribution<int> pause(0, 6);
            for (int i = 0; i < kCallsEach; ++i) {
                auto record = [&] {
                    seen[static_cast<std::size_t>(c)].push_back(i);
                    if (std::this_thread::get_id() != interfaceThread) {
                        ++offThread;
                    }
                };
                handover.Call(record);
                const int p = pause(random);
                if (p > 0) {
                    std::this_thread::sleep_for(microseconds(p * 20));
                }
            }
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
    for (const std::vector<int>& calls : seen) {
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(kCallsEach));
        for (int i = 0; i < kCallsEach; ++i) {
            ASSERT_EQ(calls[static_cast<std::size_t>(i)], i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Timings, HandoverTimingTest, ::testing::ValuesIn(kTimings),
                         [](const auto& test) { return std::string(test.param.name); });

// A modal dialog runs an event loop of its own, nested in the caller's; the worker's calls
// must go on there, or the worker and a question on screen would wait for each other.
TEST(WorkerHandoverTest, CallsGoOnInsideModalDialog) {
    WorkerHandover handover;
    QDialog modal;
    std::atomic<bool> modalUp{false};
    int carriedOut = 0;
    QTimer::singleShot(0, &modal, [&] { modalUp = true; });

    std::thread worker([&] {
        while (!modalUp) {
            std::this_thread::sleep_for(milliseconds(1));
        }
        for (int i = 0; i < 2000; ++i) {
            auto count = [&] { ++carriedOut; };
            handover.Call(count);
        }
        auto close = [&] { modal.accept(); };
        handover.Call(close);
    });
    QTimer::singleShot(std::chrono::seconds(60), &modal, &QDialog::reject);
    const int result = modal.exec();
    worker.join();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(carriedOut, 2000);
}

// Between two runs of calls the interface thread paints and takes input: a worker that calls
// without pause must not starve the event loop.
TEST(WorkerHandoverTest, EventLoopKeepsTurningWhileFlooded) {
    WorkerHandover handover;
    std::atomic<int> ticks{0};
    QTimer timer;
    timer.setInterval(milliseconds(2));
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::thread worker([&] {
        while (!stop) {
            auto count = [&] { ++calls; };
            handover.Call(count);
        }
    });
    // Ticks only count once the flood is on.
    EXPECT_TRUE(ProcessEventsUntil([&] { return calls > 1000; }));
    ticks = 0;
    const long floodedFrom = calls;
    // Both the ticks and the calls go on; which gets further first is the scheduler's choice.
    EXPECT_TRUE(ProcessEventsUntil([&] { return ticks >= 5 && calls > floodedFrom; }));
    stop = true;
    handover.Close();
    worker.join();
}

TEST(WorkerHandoverTest, CallsAfterCloseAreDropped) {
    WorkerHandover handover;
    handover.Close();
    bool ran = false;
    std::thread worker([&] {
        auto run = [&] { ran = true; };
        handover.Call(run);
    });
    worker.join();
    EXPECT_FALSE(ran);
}

// The call may be waiting for the interface thread or not yet made when Close() comes: either
// way it never runs and its caller goes on.
TEST(WorkerHandoverTest, CloseFreesWaitingCaller) {
    WorkerHandover handover;
    std::atomic<bool> calling{false};
    std::atomic<bool> returned{false};
    bool ran = false;
    std::thread worker([&] {
        auto run = [&] { ran = true; };
        calling = true;
        handover.Call(run);
        returned = true;
    });
    while (!calling) {
        std::this_thread::sleep_for(microseconds(100));
    }
    std::this_thread::sleep_for(milliseconds(5));
    handover.Close();
    worker.join();
    QCoreApplication::processEvents();  // the wake-up that is still on its way finds nothing
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran);
}

}  // namespace
