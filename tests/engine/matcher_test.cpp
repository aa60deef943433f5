#include "engine/matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/fingerprint.h"
#include "engine/scan_file.h"
#include "engine/signatures.h"
#include "tests/engine/reference_matcher.h"
#include "tests/engine/test_streams.h"

namespace {

using engine::CandidateFilter;
using engine_testing::BusyBytes;
using engine_testing::Bytes;
using engine_testing::kNoFailure;
using engine_testing::Planted;
using engine_testing::ReferenceScan;
using engine_testing::Signature;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// `sig` with its byte `at` changed.
Bytes Changed(Bytes sig, std::size_t at) {
    sig[at] ^= 0xFF;
    return sig;
}

int Stream(const Bytes& bytes, std::size_t blockSize, const CandidateFilter& filter,
           std::vector<std::size_t> pieces = {kNoFailure}, std::size_t failAt = kNoFailure) {
    return engine_testing::MatchFake(engine::MatchStream, bytes, blockSize, filter,
                                     std::move(pieces), failAt);
}

// Block sizes that put block edges everywhere: below, at and above the longest signature, and
// the real one.
const std::vector<std::size_t> kBlockSizes = {
    1, 2, 7, 28, 29, 30, 64, 1000, engine::kScanBlockSize};

// Whether the reference model, every filter over the whole buffer, and every filter streaming
// in each of `blockSizes` (in full blocks and in short reads) all give `expected`.
::testing::AssertionResult EveryWayGives(const Bytes& bytes, int expected,
                                         const std::vector<std::size_t>& blockSizes = kBlockSizes) {
    std::ostringstream wrong;
    if (const int r = ReferenceScan(bytes); r != expected) {
        wrong << " reference=" << r;
    }
    for (const CandidateFilter& filter : engine::AvailableFilters()) {
        if (const int r = engine::MatchBytes(bytes, filter); r != expected) {
            wrong << " " << filter.name << ":whole=" << r;
        }
        for (const std::size_t block : blockSizes) {
            if (const int r = Stream(bytes, block, filter); r != expected) {
                wrong << " " << filter.name << ":block" << block << "=" << r;
            }
            if (const int r = Stream(bytes, block, filter, {3, 1, 17}); r != expected) {
                wrong << " " << filter.name << ":block" << block << "/short=" << r;
            }
        }
    }
    if (wrong.str().empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << expected << ", got" << wrong.str()
                                         << " for " << bytes.size() << " bytes";
}

// The filters compare bytes at these offsets and skip the last positions of a stream, both of
// which hold only while every signature reaches past the last offset.
TEST(MatcherTest, FingerprintLiesInsideEverySignature) {
    for (int i = 0; i < kVirusCount; ++i) {
        EXPECT_LE(engine::kFilterReach, g_signatures[i].cbPattern) << "signature " << i;
    }
}

TEST(MatcherTest, EdgeCasesOfTheByteByByteMatcher) {
    const Bytes p1 = Signature(1);
    const Bytes p4 = Signature(4);
    const Bytes zeros(150, 0x00);
    struct Case {
        const char* what;
        Bytes bytes;
        int expected;
    };
    const Case cases[] = {
        {"empty", {}, SCAN_CLEAN},
        {"first 19 bytes of pattern 1", Bytes(p1.begin(), p1.end() - 1), SCAN_CLEAN},
        {"all 20 bytes of pattern 1", p1, 1},
        {"pattern 1 at 50, pattern 4 at 100", Planted(Planted(zeros, p1, 50), p4, 100), 1},
        {"pattern 4 at 50, pattern 1 at 100", Planted(Planted(zeros, p4, 50), p1, 100), 4},
        {"pattern 5 inside its own failed attempt",
         Concat({{0x6A, 0x00, 0x8D, 0x85, 0xF8, 0x35, 0x40, 0x00, 0x50}, Signature(5)}), 5},
        {"pattern 1 inside the failed attempt of pattern 4",
         Concat({{0x33, 0xD2, 0xCD, 0x21, 0xC3}, p1}), 1},
        {"last byte starts pattern 0", {0x10, 0x20, 0x07}, SCAN_CLEAN},
        {"only the first byte of pattern 0", {0x07}, SCAN_CLEAN},
        {"first bytes of all six, then 29 bytes short of every pattern",
         Concat({{0x07, 0xB4, 0x2C, 0x01, 0x33, 0x6A}, Bytes(28, 0x00)}), SCAN_CLEAN},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(EveryWayGives(c.bytes, c.expected)) << c.what;
    }
}

TEST(MatcherTest, EverySignatureAtStartEndAndAlone) {
    for (int i = 0; i < kVirusCount; ++i) {
        const Bytes sig = Signature(i);
        const Bytes filler(40, 0x90);
        EXPECT_TRUE(EveryWayGives(sig, i)) << "alone " << i;
        EXPECT_TRUE(EveryWayGives(Concat({sig, filler}), i)) << "at the start " << i;
        EXPECT_TRUE(EveryWayGives(Concat({filler, sig}), i)) << "at the end " << i;
    }
}

TEST(MatcherTest, OneChangedByteAnywhereHidesTheSignature) {
    for (int i = 0; i < kVirusCount; ++i) {
        const Bytes sig = Signature(i);
        for (std::size_t j = 0; j < sig.size(); ++j) {
            const Bytes changed = Concat({Bytes(10, 0x90), Changed(sig, j), Bytes(10, 0x90)});
            EXPECT_TRUE(EveryWayGives(changed, SCAN_CLEAN)) << "signature " << i << " byte " << j;
        }
    }
}

TEST(MatcherTest, SignaturesAndNearMissesAtEveryBlockEdge) {
    BusyBytes busy(20240611);
    for (const std::size_t block : {std::size_t{32}, std::size_t{45}, std::size_t{64}}) {
        const Bytes background = busy.Make(3 * block + 40);
        ASSERT_EQ(ReferenceScan(background), SCAN_CLEAN);
        for (int i = 0; i < kVirusCount; ++i) {
            const Bytes sig = Signature(i);
            for (const std::size_t edge : {block, 2 * block}) {
                for (std::size_t at = edge - 31; at <= edge + 1; ++at) {
                    const Bytes cutShort(sig.begin(), sig.end() - 1);
                    const Bytes changedFirst = Changed(sig, 0);
                    const Bytes changedSecond = Changed(sig, 1);
                    const Bytes changedLast = Changed(sig, sig.size() - 1);
                    const std::vector<std::size_t> blocks = {block};
                    EXPECT_TRUE(EveryWayGives(Planted(background, sig, at), i, blocks))
                        << "signature " << i << " at " << at << ", block " << block;
                    for (const Bytes& miss : {cutShort, changedFirst, changedSecond, changedLast}) {
                        const Bytes bytes = Planted(background, miss, at);
                        EXPECT_TRUE(EveryWayGives(bytes, ReferenceScan(bytes), blocks))
                            << "near miss of " << i << " at " << at << ", block " << block;
                    }
                    // The same as the last bytes of the stream, across or just after the edge.
                    const Bytes ending =
                        Concat({Bytes(background.begin(),
                                      background.begin() + static_cast<std::ptrdiff_t>(at)),
                                sig});
                    EXPECT_TRUE(EveryWayGives(ending, i, blocks))
                        << "signature " << i << " ending at " << ending.size();
                }
            }
        }
    }
}

// Where the signature found begins, wherever the blocks of the stream end: at the start, in a
// block, across an edge, in the bytes carried over to the next block, at the very end.
TEST(MatcherTest, ReportsWhereTheSignatureFoundBegins) {
    BusyBytes busy(20261216);
    for (const std::size_t block : {std::size_t{32}, std::size_t{45}, std::size_t{4096}}) {
        const Bytes background = busy.Make(3 * block + 40);
        ASSERT_EQ(ReferenceScan(background), SCAN_CLEAN);
        for (int i = 0; i < kVirusCount; ++i) {
            const Bytes sig = Signature(i);
            for (std::size_t at = 0; at + sig.size() <= background.size(); at += 7) {
                // A second copy further on does not move the answer.
                Bytes bytes = Planted(background, sig, at);
                if (at + 2 * sig.size() + 3 <= bytes.size()) {
                    bytes = Planted(bytes, sig, at + sig.size() + 3);
                }
                engine_testing::FakeStream stream(bytes, {block}, kNoFailure);
                const engine::SignatureMatch found = engine::LocateInStream(
                    [&stream](std::uint8_t* dest, std::size_t size) {
                        return stream.Read(dest, size);
                    },
                    block);
                EXPECT_EQ(found.result, i) << "at " << at << ", block " << block;
                EXPECT_EQ(found.offset, at) << "signature " << i << ", block " << block;
            }
        }
    }
}

TEST(MatcherTest, AgreesWithTheByteByByteMatcherOnRandomData) {
    BusyBytes busy(7);
    std::array<int, kVirusCount + 1> seen{};  // results seen, clean last
    for (int round = 0; round < 1500; ++round) {
        const std::size_t size =
            busy.Below(2) == 0 ? busy.Below(std::size_t{120}) : busy.Below(std::size_t{3000});
        const Bytes bytes = busy.MakePlanted(size);
        const int expected = ReferenceScan(bytes);
        ++seen[expected == SCAN_CLEAN ? kVirusCount : static_cast<std::size_t>(expected)];
        const std::vector<std::size_t> blocks = {1 + busy.Below(std::size_t{200}), 4096};
        ASSERT_TRUE(EveryWayGives(bytes, expected, blocks)) << "round " << round;
    }
    // The data must be hard enough: every signature found somewhere, and clean streams too.
    for (const int count : seen) {
        EXPECT_GT(count, 20);
    }
}

TEST(MatcherTest, AFailedReadIsAnAccessErrorNotClean) {
    BusyBytes busy(99);
    const Bytes clean = busy.Make(5000);
    ASSERT_EQ(ReferenceScan(clean), SCAN_CLEAN);
    // The last 20 bytes hold signature 2, so every failure below comes before it is whole.
    const Bytes infectedAtEnd = Planted(clean, Signature(2), clean.size() - 20);
    for (const CandidateFilter& filter : engine::AvailableFilters()) {
        for (const std::size_t failAt :
             {std::size_t{0}, std::size_t{1}, std::size_t{1024}, clean.size() - 1, clean.size()}) {
            EXPECT_EQ(Stream(clean, 1024, filter, {kNoFailure}, failAt), SCAN_ACCESS_ERROR)
                << filter.name << " failing at " << failAt;
            if (failAt < clean.size()) {
                EXPECT_EQ(Stream(infectedAtEnd, 1024, filter, {300}, failAt), SCAN_ACCESS_ERROR)
                    << filter.name << " failing at " << failAt;
            }
        }
        // The bytes read before a failure settle a signature that lies whole in them with room
        // after it for any longer one that might begin earlier.
        EXPECT_EQ(Stream(Planted(clean, Signature(3), 100), 1024, filter, {kNoFailure}, 1024), 3)
            << filter.name;
    }
}

}  // namespace
