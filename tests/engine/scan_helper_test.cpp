#include "engine/scan_helper.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

using engine::ScanHelper;

// Both threads run the work at the same time: each waits inside it for the other.
TEST(ScanHelperTest, RunsTheWorkOnTheCallerAndBesideIt) {
    ScanHelper helper(ScanHelper::Use::Always);
    for (int task = 0; task < 3; ++task) {
        std::atomic<int> inside{0};
        std::mutex mutex;
        std::set<std::thread::id> threads;
        helper.RunBeside([&] {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            inside.fetch_add(1);
            inside.notify_all();
            for (int seen = inside.load(); seen < 2; seen = inside.load()) {
                inside.wait(seen);
            }
        });
        EXPECT_EQ(threads.size(), 2u);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 1u);
    }
}

// However late the helper takes the work up, it never runs it once RunBeside has returned:
// every task's work lives on the caller's stack only until then.
TEST(ScanHelperTest, ReturnsOnlyOnceTheWorkRunsNowhere) {
    ScanHelper helper(ScanHelper::Use::Always);
    std::atomic<bool> returned{false};
    for (int task = 0; task < 2000; ++task) {
        std::atomic<int> running{0};
        std::atomic<int> runs{0};
        returned = false;
        helper.RunBeside([&] {
            EXPECT_FALSE(returned.load());
            running.fetch_add(1);
            runs.fetch_add(1);
            std::this_thread::yield();
            running.fetch_sub(1);
        });
        returned = true;
        EXPECT_EQ(running.load(), 0);
        EXPECT_GE(runs.load(), 1);
        EXPECT_LE(runs.load(), 2);
    }
}

// A thread that may run on one processor only has nobody beside it.
TEST(ScanHelperTest, OnOneProcessorTheCallerWorksAlone) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    ASSERT_GE(cpu, 0);
    CPU_SET(static_cast<std::size_t>(cpu), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::set<std::thread::id> threads;
    {
        ScanHelper helper;
        for (int task = 0; task < 100; ++task) {
            helper.RunBeside([&] { threads.insert(std::this_thread::get_id()); });
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
