#include "engine/prefetched_match.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "engine/scan_file.h"
#include "engine/signatures.h"
#include "tests/engine/reference_matcher.h"
#include "tests/engine/test_streams.h"
#include "tests/engine/thread_probe.h"

namespace {

using engine::CandidateFilter;
using engine_testing::BusyBytes;
using engine_testing::Bytes;
using engine_testing::kNoFailure;
using engine_testing::MatchFake;
using engine_testing::Planted;
using engine_testing::ReferenceScan;
using engine_testing::Signature;
using engine_testing::ThreadCount;

int Prefetched(const Bytes& bytes, std::size_t blockSize,
               std::vector<std::size_t> pieces = {kNoFailure}, std::size_t failAt = kNoFailure,
               const CandidateFilter& filter = engine::FastestFilter()) {
    return MatchFake(engine::MatchPrefetched, bytes, blockSize, filter, std::move(pieces), failAt);
}

// Runs `test` on a thread of its own, whose helper has no history of stalls.
template <typename Test>
void OnFreshThread(const Test& test) {
    std::thread(test).join();
}

// Random streams, many of them infected, in block sizes small enough that the ring of buffers
// turns over many times in each; the given filter and the read pieces change from round to round.
void ExpectRandomStreamsAgree(std::uint32_t seed, int rounds) {
    BusyBytes busy(seed);
    const auto filters = engine::AvailableFilters();
    for (int round = 0; round < rounds; ++round) {
        const std::size_t size =
            busy.Below(3) == 0 ? busy.Below(std::size_t{100}) : busy.Below(std::size_t{5000});
        const Bytes bytes = busy.MakePlanted(size);
        const std::size_t block = 1 + busy.Below(std::size_t{300});
        std::vector<std::size_t> pieces = {kNoFailure};
        if (busy.Below(2) == 0) {
            pieces = {3, 1, 17};
        }
        const CandidateFilter& filter = filters[static_cast<std::size_t>(round) % filters.size()];
        ASSERT_EQ(Prefetched(bytes, block, pieces, kNoFailure, filter), ReferenceScan(bytes))
            << "round " << round << ", " << size << " bytes in blocks of " << block << ", "
            << filter.name;
    }
}

TEST(PrefetchedMatchTest, AgreesWithTheByteByByteMatcherOnRandomStreams) {
    ExpectRandomStreamsAgree(11, 600);
}

TEST(PrefetchedMatchTest, FindsASignatureAcrossEveryBlockEdgeAsTheRingTurnsOver) {
    constexpr std::size_t kBlock = 64;
    BusyBytes busy(5);
    const Bytes background = busy.Make(12 * kBlock);
    ASSERT_EQ(ReferenceScan(background), SCAN_CLEAN);
    for (int i = 0; i < kVirusCount; ++i) {
        const Bytes sig = Signature(i);
        for (std::size_t edge = kBlock; edge < background.size(); edge += kBlock) {
            for (std::size_t at = edge - sig.size(); at <= edge; ++at) {
                const Bytes bytes = Planted(background, sig, at);
                EXPECT_EQ(Prefetched(bytes, kBlock), ReferenceScan(bytes))
                    << "signature " << i << " at " << at;
            }
        }
    }
}

TEST(PrefetchedMatchTest, AFailedReadIsAnAccessErrorAsWhenReadInTurn) {
    BusyBytes busy(99);
    const Bytes clean = busy.Make(5000);
    ASSERT_EQ(ReferenceScan(clean), SCAN_CLEAN);
    const Bytes infectedEarly = Planted(clean, Signature(3), 100);
    const Bytes infectedAtEnd = Planted(clean, Signature(2), clean.size() - 20);
    for (const std::size_t failAt : {std::size_t{0}, std::size_t{1}, std::size_t{255},
                                     std::size_t{256}, std::size_t{1000}, clean.size() - 1}) {
        for (const std::vector<std::size_t>& pieces :
             {std::vector<std::size_t>{kNoFailure}, std::vector<std::size_t>{300}}) {
            EXPECT_EQ(Prefetched(clean, 256, pieces, failAt), SCAN_ACCESS_ERROR)
                << "failing at " << failAt;
            EXPECT_EQ(Prefetched(infectedAtEnd, 256, pieces, failAt), SCAN_ACCESS_ERROR)
                << "failing at " << failAt;
            EXPECT_EQ(Prefetched(infectedEarly, 256, pieces, failAt),
                      MatchFake(engine::MatchStream, infectedEarly, 256, engine::FastestFilter(),
                                pieces, failAt))
                << "failing at " << failAt;
        }
    }
    // Bytes read before the failure settle a signature with room after it for a longer one.
    EXPECT_EQ(Prefetched(infectedEarly, 256, {kNoFailure}, 1000), 3);
}

// A stream that counts its reads and notes whether one is running.
class WatchedStream {
  public:
    static constexpr std::size_t kNever = kNoFailure;

    explicit WatchedStream(std::vector<Bytes> reads, std::size_t failingRead = kNever)
        : reads_(std::move(reads)), failingRead_(failingRead) {}

    std::ptrdiff_t Read(std::uint8_t* dest, std::size_t size) {
        running_ = true;
        const std::size_t turn = calls_++;
        // Slow enough that the matching thread decides while a read is still under way.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::ptrdiff_t got = 0;
        if (turn == failingRead_) {
            got = -1;
        } else if (turn < reads_.size()) {
            const Bytes& bytes = reads_[turn];
            std::copy_n(bytes.begin(), std::min(size, bytes.size()), dest);
            got = static_cast<std::ptrdiff_t>(std::min(size, bytes.size()));
        } else {
            std::fill_n(dest, size, std::uint8_t{0x90});
            got = static_cast<std::ptrdiff_t>(size);
        }
        running_ = false;
        return got;
    }

    int Match() {
        return engine::MatchPrefetched(
            [this](std::uint8_t* dest, std::size_t size) { return Read(dest, size); }, 64);
    }

    std::size_t Calls() const { return calls_; }
    bool Running() const { return running_; }

  private:
    // What each read hands out in turn; every read after them gets 64 bytes of filler.
    std::vector<Bytes> reads_;
    std::size_t failingRead_;
    std::atomic<std::size_t> calls_{0};
    std::atomic<bool> running_{false};
};

TEST(PrefetchedMatchTest, AnEarlyResultEndsTheReadingBeforeTheMatchReturns) {
    OnFreshThread([] {
        // The signature settles in the first block of an endless stream.
        WatchedStream stream({Planted(Bytes(64, 0x90), Signature(1), 10)});
        EXPECT_EQ(stream.Match(), 1);
        EXPECT_FALSE(stream.Running());
        const std::size_t calls = stream.Calls();
        EXPECT_LT(calls, std::size_t{10});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(stream.Calls(), calls);
    });
}

TEST(PrefetchedMatchTest, NothingIsReadAfterTheEndOrAFailure) {
    OnFreshThread([] {
        const Bytes clean(64, 0x90);
        const Bytes infected = Planted(Bytes(64, 0x90), Signature(0), 0);
        // A file that grows after the read that found its end: what comes after is not scanned.
        WatchedStream grown({clean, clean, {}, infected, infected});
        EXPECT_EQ(grown.Match(), SCAN_CLEAN);
        EXPECT_EQ(grown.Calls(), std::size_t{3});

        WatchedStream failed({clean, clean, infected}, 1);
        EXPECT_EQ(failed.Match(), SCAN_ACCESS_ERROR);
        EXPECT_EQ(failed.Calls(), std::size_t{2});

        // A short read is not the end.
        WatchedStream shortRead({clean, Bytes(5, 0x90), infected, {}});
        EXPECT_EQ(shortRead.Match(), 0);
    });
}

TEST(PrefetchedMatchTest, EachScanningThreadHasAHelperThatEndsWithIt) {
    const std::size_t before = ThreadCount();
    std::vector<std::thread> scanners;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        scanners.emplace_back([seed] { ExpectRandomStreamsAgree(seed, 150); });
    }
    for (std::thread& scanner : scanners) {
        scanner.join();
    }
    EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
