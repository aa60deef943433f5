#include "engine/chunked_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/scan_file.h"
#include "engine/scan_helper.h"
#include "tests/engine/reference_matcher.h"
#include "tests/engine/test_streams.h"

namespace {

using engine::ChunkPlan;
using engine::ScanHelper;
using engine::SignatureMatch;
using engine_testing::BusyBytes;
using engine_testing::Bytes;
using engine_testing::Planted;
using engine_testing::ReferenceScan;
using engine_testing::Signature;

// The chunk size of the tests that need only a few chunks.
constexpr std::size_t kChunk = 1000;

// `size` busy bytes in which no signature occurs.
Bytes CleanBackground(std::uint32_t seed, std::size_t size) {
    Bytes bytes = BusyBytes(seed).Make(size);
    EXPECT_EQ(ReferenceScan(bytes), SCAN_CLEAN) << "seed " << seed;
    return bytes;
}

// pread over `bytes`, handing out at most `piece` bytes a read.
std::ptrdiff_t ReadAt(const Bytes& bytes, std::uint64_t offset, std::uint8_t* dest,
                      std::size_t size, std::size_t piece = SIZE_MAX) {
    if (offset >= bytes.size()) {
        return 0;
    }
    const std::size_t n = std::min({size, piece, bytes.size() - static_cast<std::size_t>(offset)});
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, dest);
    return static_cast<std::ptrdiff_t>(n);
}

// The answer of one stream over all of `bytes` in blocks of `blockSize`: what matching in
// chunks must give.
SignatureMatch InOneStream(const Bytes& bytes, std::size_t blockSize) {
    std::uint64_t offset = 0;
    return engine::LocateInStream(
        [&](std::uint8_t* dest, std::size_t size) {
            const std::ptrdiff_t got = ReadAt(bytes, offset, dest, size);
            offset += static_cast<std::uint64_t>(got);
            return got;
        },
        blockSize);
}

// Matches `bytes` in chunks, alone and with a helper, in full and in short reads, and tells
// where the answers differ from `expected`.
::testing::AssertionResult ChunksGive(const Bytes& bytes, const ChunkPlan& plan,
                                      const SignatureMatch& expected, ScanHelper& helper) {
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (ScanHelper* beside : {static_cast<ScanHelper*>(nullptr), &helper}) {
        for (const std::size_t piece : {SIZE_MAX, std::size_t{7}}) {
            const SignatureMatch got = engine::LocateInFile(
                [&](std::uint64_t offset, std::uint8_t* dest, std::size_t size) {
                    return ReadAt(bytes, offset, dest, size, piece);
                },
                bytes.size(), beside, plan);
            if (got.result != expected.result ||
                (expected.result >= 0 && got.offset != expected.offset)) {
                result = ::testing::AssertionFailure()
                         << "got " << got.result << " at " << got.offset << " (helper "
                         << (beside != nullptr) << ", reads of " << piece << "), expected "
                         << expected.result << " at " << expected.offset;
            }
        }
    }
    return result;
}

// Every signature just before, across and just after the edges between chunks, and as the last
// bytes of the file; a second copy further on never moves the answer.
TEST(ChunkedMatchTest, FindsSignaturesWhereverChunksEnd) {
    ScanHelper helper(ScanHelper::Use::Always);
    BusyBytes busy(20261216);
    for (const ChunkPlan plan : {ChunkPlan{64, 16}, ChunkPlan{100, 64}, ChunkPlan{256, 1000}}) {
        const std::size_t chunk = plan.chunkSize;
        const Bytes background = busy.Make(3 * chunk + 40);
        ASSERT_EQ(ReferenceScan(background), SCAN_CLEAN);
        for (int i = 0; i < kVirusCount; ++i) {
            const Bytes sig = Signature(i);
            for (const std::size_t edge : {chunk, 2 * chunk}) {
                for (std::size_t at = edge - kMaxPattern; at <= edge + 1; ++at) {
                    SCOPED_TRACE(::testing::Message()
                                 << "signature " << i << " at " << at << ", chunks of " << chunk);
                    const Bytes once = Planted(background, sig, at);
                    EXPECT_TRUE(ChunksGive(once, plan, {i, at}, helper));
                    EXPECT_TRUE(ChunksGive(Planted(once, sig, 3 * chunk), plan, {i, at}, helper));
                    const Bytes ending(once.begin(),
                                       once.begin() + static_cast<std::ptrdiff_t>(at + sig.size()));
                    EXPECT_TRUE(ChunksGive(ending, plan, {i, at}, helper));
                }
            }
        }
    }
}

// Random bytes, sizes and chunk sizes: the same answer as one stream, offset included.
TEST(ChunkedMatchTest, AgreesWithOneStreamOnRandomData) {
    ScanHelper helper(ScanHelper::Use::Always);
    BusyBytes busy(16);
    std::size_t found = 0;
    for (int round = 0; round < 1000; ++round) {
        const Bytes bytes = busy.MakePlanted(busy.Below(std::size_t{4000}));
        const ChunkPlan plan{kMaxPattern + busy.Below(std::size_t{600}),
                             1 + busy.Below(std::size_t{300})};
        const SignatureMatch expected = InOneStream(bytes, 4096);
        ASSERT_EQ(expected.result, ReferenceScan(bytes));
        found += expected.result >= 0 ? 1 : 0;
        ASSERT_TRUE(ChunksGive(bytes, plan, expected, helper))
            << "round " << round << ", " << bytes.size() << " bytes in chunks of " << plan.chunkSize
            << ", blocks of " << plan.blockSize;
    }
    EXPECT_GT(found, 200u);
    EXPECT_LT(found, 900u);
}

// The earliest chunk decides, however the two threads' chunks finish: here the read of the
// first chunk waits until a later chunk has been read.
TEST(ChunkedMatchTest, EarliestChunkDecidesWhicheverFinishesFirst) {
    ScanHelper helper(ScanHelper::Use::Always);
    const Bytes background = CleanBackground(5, 5 * kChunk);
    const Bytes bytes =
        Planted(Planted(background, Signature(4), 3 * kChunk + 9), Signature(1), 900);
    for (int trial = 0; trial < 20; ++trial) {
        std::atomic<bool> laterRead{false};
        const SignatureMatch got = engine::LocateInFile(
            [&](std::uint64_t offset, std::uint8_t* dest, std::size_t size) {
                if (offset < kChunk) {
                    laterRead.wait(false);
                } else {
                    laterRead.store(true);
                    laterRead.notify_all();
                }
                return ReadAt(bytes, offset, dest, size);
            },
            bytes.size(), &helper, {kChunk, 256});
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(got.offset, 900u);
    }
}

// Once a chunk has decided, the chunks after it are not read: matching alone, nothing beyond the
// deciding chunk and the bytes of the next that a signature in it could reach.
TEST(ChunkedMatchTest, ChunksAfterTheDecidingOneAreNotRead) {
    const Bytes background = CleanBackground(3, 6 * kChunk);
    for (const std::size_t at : {std::size_t{0}, kChunk - 1, 2 * kChunk + 500}) {
        const Bytes bytes = Planted(background, Signature(0), at);
        std::uint64_t readTo = 0;
        const SignatureMatch got = engine::LocateInFile(
            [&](std::uint64_t offset, std::uint8_t* dest, std::size_t size) {
                const std::ptrdiff_t n = ReadAt(bytes, offset, dest, size);
                readTo = std::max(readTo, offset + static_cast<std::uint64_t>(n));
                return n;
            },
            bytes.size(), nullptr, {kChunk, 256});
        EXPECT_EQ(got.result, 0) << "at " << at;
        EXPECT_LE(readTo, (at / kChunk + 1) * kChunk + kMaxPattern - 1) << "at " << at;
    }
}

// A failed read settles the file as unreadable unless an earlier chunk found a signature; a
// read that finds nothing (the file has shrunk) ends the file there.
TEST(ChunkedMatchTest, FailedAndShortenedReads) {
    ScanHelper helper(ScanHelper::Use::Always);
    const Bytes background = CleanBackground(11, 4 * kChunk);
    const std::size_t n = Signature(3).size();
    const struct {
        const char* what;
        std::size_t signatureAt;  // SIZE_MAX: none
        std::size_t failFrom;     // reads from here on fail (SIZE_MAX: none)
        std::size_t endsAt;       // reads from here on find nothing
        int expected;
    } cases[] = {
        {"signature before a failing chunk", 500, 2 * kChunk, SIZE_MAX, 3},
        {"signature whole before the failure", 2 * kChunk + 10, 2 * kChunk + 200, SIZE_MAX, 3},
        {"failure before the signature", 3 * kChunk, 2 * kChunk, SIZE_MAX, SCAN_ACCESS_ERROR},
        {"failure inside the signature", 2 * kChunk - 5, 2 * kChunk, SIZE_MAX, SCAN_ACCESS_ERROR},
        {"failure in the last chunk", SIZE_MAX, 4 * kChunk - 1, SIZE_MAX, SCAN_ACCESS_ERROR},
        {"shrunk before the signature", 3 * kChunk, SIZE_MAX, 2500, SCAN_CLEAN},
        {"shrunk to the signature's end", 2 * kChunk, SIZE_MAX, 2 * kChunk + n, 3},
        {"shrunk inside the signature", 2 * kChunk, SIZE_MAX, 2 * kChunk + n - 1, SCAN_CLEAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.signatureAt == SIZE_MAX
                                ? background
                                : Planted(background, Signature(3), c.signatureAt);
        for (ScanHelper* beside : {static_cast<ScanHelper*>(nullptr), &helper}) {
            const SignatureMatch got = engine::LocateInFile(
                [&](std::uint64_t offset, std::uint8_t* dest, std::size_t size) -> std::ptrdiff_t {
                    const std::uint64_t readable = std::min(c.failFrom, c.endsAt);
                    if (offset >= readable) {
                        return offset >= c.failFrom ? -1 : 0;
                    }
                    return ReadAt(bytes, offset, dest,
                                  std::min<std::uint64_t>(size, readable - offset));
                },
                bytes.size(), beside, {kChunk, 128});
            EXPECT_EQ(got.result, c.expected) << "helper " << (beside != nullptr);
        }
    }
}

}  // namespace
