/*
 * Checks where a scan ends or goes on when it meets the limits on depth, bytes and members, or is
 * stopped from outside. The tests build nested ZIP archives in memory, scan them through
 * `ScanBytes` and compare the whole ordered list of reports, so an extra report fails a test as
 * much as a missing one. The path of a LimitReached report tells where the limit struck; an empty
 * path stands for the outermost archive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/inside/archive_fixture.h"

namespace {

using namespace inside_testing;

constexpr std::uint64_t kMiB = 1024 * 1024;

inside::ArchiveOptions WithLimits(std::size_t depth, std::uint64_t bytes, std::uint64_t members) {
    inside::ArchiveOptions options;
    options.limits = {depth, bytes, members};
    return options;
}

// Passed-over members count too: a bomb hides in whatever member it likes.
TEST(ByteLimitTest, EndsTheArchiveWhereItIsReached) {
    const Bytes zip = BuildArchive(
        kZip, {{"A.COM", Program(10)}, {"ZEROS.DAT", Bytes(8 * kMiB)}, {"B.COM", Program(10)}});
    // The 10 bytes of A.COM fit into 1 MiB and the limit falls within ZEROS.DAT. That is no
    // program, so the archive itself gets the report, and B.COM is not reached.
    EXPECT_EQ(ScanBytes(zip, WithLimits(8, kMiB, 100)),
              (std::vector<Reported>{{{"A.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     Unchecked({}, NotCheckedReason::LimitReached)}));
}

TEST(ByteLimitTest, AProgramOverTheLimitIsReportedItself) {
    const Bytes zip = BuildArchive(kZip, {{"BIG.EXE", Bytes(4 * kMiB)}});
    // Here the limit falls inside a program: its own path carries the report, and no second one
    // follows for the archive.
    EXPECT_EQ(ScanBytes(zip, WithLimits(8, kMiB, 100)),
              (std::vector<Reported>{Unchecked({"BIG.EXE"}, NotCheckedReason::LimitReached)}));
}

// Ten archives of ten archives of 16 MiB of zeros: 1.6 GiB from a few hundred KiB. The limit
// counts all levels together and is reported once, where the reading stopped.
TEST(ByteLimitTest, StopsANestedBombOnce) {
    const Bytes zeros = BuildArchive(kZip, {{"Z.DAT", Bytes(16 * kMiB)}});
    std::vector<Member> copies;
    for (int i = 0; i < 10; ++i) {
        copies.push_back({"Z" + std::to_string(i) + ".ZIP", zeros});
    }
    const Bytes middle = BuildArchive(kZip, copies);
    for (int i = 0; i < 10; ++i) {
        // `middle` already holds its own copy of the ten inner archives, so the list can be reused
        // for the outer level.
        copies[static_cast<std::size_t>(i)] = {"M" + std::to_string(i) + ".ZIP", middle};
    }
    const Bytes bomb = BuildArchive(kZip, copies);
    // Z0 to Z5 of M0.ZIP unpack to 6 * 16 = 96 MiB, still below 100; the seventh, Z6, would make
    // it 112. Z.DAT is no program, so the report names the archive around it.
    EXPECT_EQ(
        ScanBytes(bomb, WithLimits(8, 100 * kMiB, 100)),
        (std::vector<Reported>{Unchecked({"M0.ZIP", "Z6.ZIP"}, NotCheckedReason::LimitReached)}));
}

TEST(DepthLimitTest, ReportsTheArchiveTooDeepAndGoesOn) {
    const Bytes b = BuildArchive(kZip, {{"GAME.COM", Program(50, 0, 5)}});
    const Bytes a = BuildArchive(kZip, {{"B.ZIP", b}, {"X.COM", Program(50, 3, 5)}});
    const Bytes outer = BuildArchive(kZip, {{"A.ZIP", a}, {"Y.COM", Program(5)}});
    // With depth 1, A.ZIP is opened but B.ZIP inside it is not, so the virus in GAME.COM goes
    // unreported, while X.COM after it is still scanned.
    EXPECT_EQ(ScanBytes(outer, WithLimits(1, kMiB, 100)),
              (std::vector<Reported>{Unchecked({"A.ZIP", "B.ZIP"}, NotCheckedReason::LimitReached),
                                     {{"A.ZIP", "X.COM"}, 3, NotCheckedReason::None},
                                     {{"Y.COM"}, SCAN_CLEAN, NotCheckedReason::None}}));
    // With depth 0 not even A.ZIP is opened, and the infected X.COM gets no row of its own.
    EXPECT_EQ(ScanBytes(outer, WithLimits(0, kMiB, 100)),
              (std::vector<Reported>{Unchecked({"A.ZIP"}, NotCheckedReason::LimitReached),
                                     {{"Y.COM"}, SCAN_CLEAN, NotCheckedReason::None}}));
}

TEST(MemberLimitTest, EndsTheArchiveAfterTheLastMemberAllowed) {
    const Bytes inner =
        BuildArchive(kZip, {{"1.COM", Program(5)}, {"2.COM", Program(5)}, {"3.COM", Program(5)}});
    const Bytes outer = BuildArchive(kZip, {{"IN.ZIP", inner}, {"4.COM", Program(5)}});
    // The third member of IN.ZIP exceeds the limit of 2 and ends that archive only. Members are
    // counted for each archive apart: the outer one has just two, IN.ZIP and 4.COM, and is read to
    // its end.
    EXPECT_EQ(ScanBytes(outer, WithLimits(8, kMiB, 2)),
              (std::vector<Reported>{{{"IN.ZIP", "1.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     {{"IN.ZIP", "2.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     Unchecked({"IN.ZIP"}, NotCheckedReason::LimitReached),
                                     {{"4.COM"}, SCAN_CLEAN, NotCheckedReason::None}}));
}

TEST(StopTest, EndsTheReadingAtTheNextBlockWithoutAReport) {
    const Bytes inner = BuildArchive(kZip, {{"B.COM", Program(5)}, {"C.COM", Program(5)}});
    const Bytes outer = BuildArchive(kZip, {{"IN.ZIP", inner}, {"D.COM", Program(5)}});
    std::atomic<bool> running{false};
    inside::ArchiveOptions options;
    // The scan is given the flag's address, so a change made during the reading reaches it.
    options.running = &running;
    EXPECT_EQ(ScanBytes(outer, options), std::vector<Reported>{});
    running = true;
    // The callback clears the flag after the first report. Neither C.COM beside it nor D.COM one
    // level up follows, and the early end leaves no row.
    EXPECT_EQ(ScanBytes(outer, options, "TEST.ZIP", [&running] { running = false; }),
              (std::vector<Reported>{{{"IN.ZIP", "B.COM"}, SCAN_CLEAN, NotCheckedReason::None}}));
}

}  // namespace
