#include "engine/prefetch_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/engine/thread_probe.h"

namespace {

using engine::PrefetchReader;
using engine_testing::OtherThreadStates;
using engine_testing::ThreadCount;

constexpr std::size_t kBlock = 64;
constexpr std::size_t kSlots = 4;

// A stream of `blocks` full blocks, each filled with its own number, then the end, or a failure
// when `fails`. Counts its reads and notes whether one is running.
class NumberedStream {
  public:
    NumberedStream(std::size_t blocks, bool fails) : blocks_(blocks), fails_(fails) {}

    std::ptrdiff_t operator()(std::uint8_t* dest, std::size_t size) {
        running_ = true;
        const std::size_t turn = calls_++;
        std::ptrdiff_t got = 0;
        if (turn < blocks_) {
            std::fill_n(dest, size, static_cast<std::uint8_t>(turn));
            got = static_cast<std::ptrdiff_t>(size);
        } else if (fails_) {
            got = -1;
        }
        running_ = false;
        return got;
    }

    std::size_t Calls() const { return calls_; }
    bool Running() const { return running_; }

  private:
    std::size_t blocks_;
    bool fails_;
    std::atomic<std::size_t> calls_{0};
    std::atomic<bool> running_{false};
};

bool Holds(const PrefetchReader::Block& block, std::size_t number) {
    return block.got == static_cast<std::ptrdiff_t>(kBlock) &&
           std::all_of(block.data, block.data + kBlock,
                       [number](std::uint8_t b) { return b == static_cast<std::uint8_t>(number); });
}

TEST(PrefetchReaderTest, ABlockStaysIntactUntilItIsGivenBack) {
    PrefetchReader reader(kBlock, kSlots);
    NumberedStream numbered(1000, false);
    const engine::BlockReader read = [&numbered](std::uint8_t* dest, std::size_t size) {
        return numbered(dest, size);
    };
    reader.Start(read, kBlock);
    constexpr std::size_t kTaken = 3 * kSlots;
    for (std::size_t n = 0; n < kTaken; ++n) {
        const PrefetchReader::Block block = reader.Next();
        // Time for the helper to fill every slot it may.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(Holds(block, n)) << "block " << n;
        // The room before the block is the consumer's, and writing it spoils no other block.
        std::fill_n(block.data - engine::kCarryRoom, engine::kCarryRoom, std::uint8_t{0xEE});
        reader.Release();
    }
    reader.Finish();
    // Never read further ahead than the slots hold.
    EXPECT_LE(numbered.Calls(), kTaken + kSlots);
}

TEST(PrefetchReaderTest, NothingIsReadAfterTheEndOrAFailure) {
    for (const bool fails : {false, true}) {
        PrefetchReader reader(kBlock, kSlots);
        NumberedStream numbered(3, fails);
        const engine::BlockReader read = [&numbered](std::uint8_t* dest, std::size_t size) {
            return numbered(dest, size);
        };
        reader.Start(read, kBlock);
        for (std::size_t n = 0; n < 3; ++n) {
            EXPECT_TRUE(Holds(reader.Next(), n)) << "block " << n;
            reader.Release();
        }
        EXPECT_EQ(reader.Next().got, fails ? -1 : 0);
        reader.Release();
        // Time for the helper to read on, were it to.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(numbered.Calls(), std::size_t{4}) << (fails ? "failure" : "end");
        reader.Finish();
    }
}

TEST(PrefetchReaderTest, FinishEndsTheReadingOfAStreamBeforeItsEnd) {
    PrefetchReader reader(kBlock, kSlots);
    for (int stream = 0; stream < 50; ++stream) {
        NumberedStream numbered(1000, false);
        const engine::BlockReader read = [&numbered](std::uint8_t* dest, std::size_t size) {
            return numbered(dest, size);
        };
        reader.Start(read, kBlock);
        for (std::size_t n = 0; n < static_cast<std::size_t>(stream % 3); ++n) {
            EXPECT_TRUE(Holds(reader.Next(), n)) << "block " << n;
            reader.Release();
        }
        reader.Finish();
        EXPECT_FALSE(numbered.Running());
        const std::size_t calls = numbered.Calls();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        EXPECT_EQ(numbered.Calls(), calls) << "stream " << stream;
    }
}

TEST(PrefetchReaderTest, AStalledHelperLeavesTheStreamToTheConsumer) {
    PrefetchReader reader(kBlock, kSlots);
    NumberedStream numbered(40, false);
    const std::thread::id consumer = std::this_thread::get_id();
    // Reads never overlap, so the count needs no lock.
    std::size_t helperReads = 0;
    const engine::BlockReader read = [&](std::uint8_t* dest, std::size_t size) {
        if (std::this_thread::get_id() != consumer) {
            // Far slower than any read from the page cache, as when the helper has lost its
            // processor in the middle of a read.
            ++helperReads;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return numbered(dest, size);
    };
    reader.Start(read, kBlock);
    // Time for the helper to take on the first reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (std::size_t n = 0; n < 40; ++n) {
        EXPECT_TRUE(Holds(reader.Next(), n)) << "block " << n;
        reader.Release();
        // Time for the helper to take on the next read, were it still at work.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(reader.Next().got, 0);
    reader.Release();
    reader.Finish();
    EXPECT_GE(helperReads, std::size_t{1});
    // The blocks it read ahead before the consumer caught up with it, not the whole stream.
    EXPECT_LE(helperReads, std::size_t{12});
}

TEST(PrefetchReaderTest, ItsThreadSleepsBetweenStreamsAndEndsWithIt) {
    const std::size_t before = ThreadCount();
    {
        PrefetchReader reader(kBlock, kSlots);
        NumberedStream numbered(20, false);
        const engine::BlockReader read = [&numbered](std::uint8_t* dest, std::size_t size) {
            return numbered(dest, size);
        };
        reader.Start(read, kBlock);
        while (reader.Next().got > 0) {
            reader.Release();
        }
        reader.Release();
        reader.Finish();
        EXPECT_EQ(ThreadCount(), before + 1);
        // Well past any spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<char> states = OtherThreadStates();
        EXPECT_FALSE(states.empty());
        for (const char state : states) {
            EXPECT_NE(state, 'R');
        }
    }
    EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
