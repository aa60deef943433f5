#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/matcher.h"
#include "inside/container_scan.h"
#include "tests/inside/archive_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace inside_testing;

// The members every format is tried with: a program is told by its name alone, in any case,
// and a folder is no member to report.
std::vector<Member> Collection() {
    return {
        {"README.TXT", Program(5000, 2, 100)},
        {"GAME/GAME.COM", Program(70000, 1, 65530)},
        {"SETUP.Exe", Program(3000)},
    };
}

class FormatTest : public testing::TestWithParam<ArchiveForm> {};

TEST_P(FormatTest, ReportsEveryProgramInArchiveOrderWithTheFilesAnswer) {
    const std::vector<Member> members = Collection();
    const std::vector<Reported> expected = {
        {{"GAME/GAME.COM"}, 1, NotCheckedReason::None},
        {{"SETUP.Exe"}, SCAN_CLEAN, NotCheckedReason::None},
    };
    ASSERT_EQ(engine::MatchBytes(members[1].bytes), 1);
    EXPECT_EQ(ScanBytes(BuildArchive(GetParam(), members), {}, "ARCHIVE.BIN"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    testing::Values(ArchiveForm{"zip", "", ""}, ArchiveForm{"zip", "", "zip:compression=store"},
                    ArchiveForm{"7zip", "", ""}, ArchiveForm{"ustar", "gzip", ""},
                    ArchiveForm{"pax", "bzip2", ""}, ArchiveForm{"cpio", "xz", ""},
                    ArchiveForm{"iso9660", "", ""}));

// A compressed file that is no archive holds one member, named after it.
TEST(CompressedFileTest, HoldsTheProgramItsNameCarries) {
    const Bytes program = Program(10000, 4, 9000);
    EXPECT_EQ(ScanBytes(BuildArchive({"raw", "gzip", ""}, {{"x", program}}), {}, "GAME.EXE.gz"),
              (std::vector<Reported>{{{"GAME.EXE"}, 4, NotCheckedReason::None}}));
    EXPECT_EQ(ScanBytes(BuildArchive({"raw", "xz", ""}, {{"x", program}}), {}, "NOTES.TXT.XZ"),
              std::vector<Reported>{});
}

// A compressed text whose lines read like a file manifest is still one compressed file: a
// program behind such lines is read, and the files such a text names are no members.
TEST(CompressedFileTest, TextThatReadsLikeAManifestIsNoArchive) {
    const std::string manifest = "#mtree\n./GAME.EXE type=file size=10000\n";
    Bytes behind(manifest.begin(), manifest.end());
    const Bytes program = Program(10000, 4, 9000);
    behind.insert(behind.end(), program.begin(), program.end());
    ASSERT_EQ(engine::MatchBytes(behind), 4);
    EXPECT_EQ(ScanBytes(BuildArchive({"raw", "gzip", ""}, {{"x", behind}}), {}, "GAME.EXE.gz"),
              (std::vector<Reported>{{{"GAME.EXE"}, 4, NotCheckedReason::None}}));
    const std::string changelog =
        "#mtree\n./doc type=dir\n./doc/x.exe type=file\n\tnot a keyword\n";
    EXPECT_EQ(ScanBytes(BuildArchive({"raw", "gzip", ""},
                                     {{"x", Bytes(changelog.begin(), changelog.end())}}),
                        {}, "changelog.gz"),
              std::vector<Reported>{});
}

TEST(UnreadableArchiveTest, SaysWhyForTheArchiveItself) {
    const Bytes tar = BuildArchive({"ustar", "", ""}, Collection());
    const Bytes zip = BuildArchive(kZip, Collection());
    const std::vector<Reported> notAnArchive = {Unchecked({}, NotCheckedReason::Damaged)};
    EXPECT_EQ(ScanBytes(Program(3000), {}, "NOTES.ZIP"), notAnArchive);
    EXPECT_EQ(ScanBytes(Bytes(zip.begin(), zip.begin() + 20), {}, "CUT.ZIP"), notAnArchive);
    // Cut inside the program, before its signature: the member says so, and nothing after it
    // is claimed as checked.
    EXPECT_EQ(ScanBytes(Bytes(tar.begin(), tar.begin() + 30000), {}, "CUT.TAR"),
              (std::vector<Reported>{Unchecked({"GAME/GAME.COM"}, NotCheckedReason::Damaged)}));
}

TEST(UnreadableArchiveTest, AFailedReadOfTheFileGivesTheSystemsReason) {
    const testing_support::TempDir dir;
    const int folder = open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    struct Recording : inside::MemberReport {
        std::vector<ScanResult> results;
        void OnMember(const inside::MemberPath& path, const ScanResult& result) override {
            EXPECT_TRUE(path.empty());
            results.push_back(result);
        }
    } recording;
    inside::ScanContainer(folder, "DIR.ZIP", {}, recording);
    close(folder);
    ASSERT_EQ(recording.results.size(), 1u);
    EXPECT_EQ(recording.results[0].why, (NotChecked{NotCheckedReason::Other, EISDIR}));
}

// A stored member whose bytes no longer match their checksum, which shows only at its end: like
// a file that cannot be read to its end, it is infected by the signature in the bytes read
// before, whatever blocks it is read in; with its signature damaged, it was not checked.
TEST(UnreadableArchiveTest, ASignatureBeforeTheDamageIsFound) {
    const Bytes program = Program(6000, 2, 100);
    const Bytes zip = BuildArchive({"zip", "", "zip:compression=store"}, {{"GAME.COM", program}});
    const auto stored = std::search(zip.begin(), zip.end(), program.begin(), program.end());
    ASSERT_NE(stored, zip.end());
    struct Case {
        std::size_t damagedAt;
        Reported expected;
    };
    for (const Case& c : {Case{5000, {{"GAME.COM"}, 2, NotCheckedReason::None}},
                          Case{105, Unchecked({"GAME.COM"}, NotCheckedReason::Damaged)}}) {
        Bytes damaged = zip;
        damaged[static_cast<std::size_t>(stored - zip.begin()) + c.damagedAt] ^= 0xFF;
        for (const std::size_t blockSize :
             {std::size_t{7}, std::size_t{4096}, engine::kScanBlockSize}) {
            inside::ArchiveOptions options;
            options.blockSize = blockSize;
            EXPECT_EQ(ScanBytes(damaged, options), std::vector<Reported>{c.expected})
                << "damaged at " << c.damagedAt << ", blocks of " << blockSize;
        }
    }
}

TEST(NestedArchiveTest, ReportsMembersAtEveryLevelInArchiveOrder) {
    const Bytes tgz = BuildArchive({"ustar", "gzip", ""}, {{"BIN/TOOL.EXE", Program(900, 4, 10)}});
    const Bytes disk = BuildArchive(kZip, {{"GAME.COM", Program(400, 3, 0)}, {"DATA.TGZ", tgz}});
    const Bytes outer = BuildArchive(
        kZip, {{"README.TXT", Program(10)}, {"DISK1.ZIP", disk}, {"LAST.COM", Program(10)}});
    const std::vector<Reported> expected = {
        {{"DISK1.ZIP", "GAME.COM"}, 3, NotCheckedReason::None},
        {{"DISK1.ZIP", "DATA.TGZ", "BIN/TOOL.EXE"}, 4, NotCheckedReason::None},
        {{"LAST.COM"}, SCAN_CLEAN, NotCheckedReason::None},
    };
    EXPECT_EQ(ScanBytes(outer), expected);
}

// 7-Zip is read by seeking: inside another archive, from a copy of its own.
TEST(NestedArchiveTest, ReadsASevenZipArchiveInsideAnother) {
    const Bytes sevenZip = BuildArchive({"7zip", "", ""}, {{"GAME.COM", Program(400, 3, 0)}});
    const Bytes outer = BuildArchive(kZip, {{"IN.7Z", sevenZip}, {"LAST.COM", Program(10)}});
    const std::vector<Reported> expected = {
        {{"IN.7Z", "GAME.COM"}, 3, NotCheckedReason::None},
        {{"LAST.COM"}, SCAN_CLEAN, NotCheckedReason::None},
    };
    for (const std::size_t blockSize : {std::size_t{1}, engine::kScanBlockSize}) {
        inside::ArchiveOptions options;
        options.blockSize = blockSize;
        EXPECT_EQ(ScanBytes(outer, options), expected) << blockSize;
    }
    // The copy counts against the byte limit.
    inside::ArchiveOptions small;
    small.limits.maxBytes = 100;
    EXPECT_EQ(ScanBytes(outer, small),
              (std::vector<Reported>{Unchecked({"IN.7Z"}, NotCheckedReason::LimitReached)}));
}

TEST(NestedArchiveTest, AnInnerArchiveThatCannotBeReadIsReportedAndTheOuterGoesOn) {
    const Bytes outer = BuildArchive(kZip, {{"BROKEN.ZIP", Program(300)}, {"OK.COM", Program(9)}});
    EXPECT_EQ(ScanBytes(outer), (std::vector<Reported>{
                                    Unchecked({"BROKEN.ZIP"}, NotCheckedReason::Damaged),
                                    {{"OK.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                }));
}

// A signature that spans the edges of the blocks it is read in, and an earlier one that
// begins later in another member of the same bytes: the answer is the file's, in any blocks,
// read from an archive or from one inside it.
class BlockEdgeTest : public testing::TestWithParam<std::size_t> {};

TEST_P(BlockEdgeTest, GivesTheFilesAnswerInAnyBlocks) {
    const Bytes program = [] {
        Bytes bytes = Program(9000, 2, 8000);
        const Bytes early = Program(100, 5, 0);
        std::copy(early.begin(), early.begin() + 30, bytes.begin() + 4083);
        return bytes;
    }();
    const int expected = engine::MatchBytes(program);
    ASSERT_EQ(expected, 5);
    inside::ArchiveOptions options;
    options.blockSize = GetParam();
    const Bytes zip = BuildArchive(kZip, {{"GAME.EXE", program}});
    EXPECT_EQ(ScanBytes(zip, options),
              (std::vector<Reported>{{{"GAME.EXE"}, expected, NotCheckedReason::None}}));
    const Bytes outer = BuildArchive({"ustar", "gzip", ""}, {{"IN.ZIP", zip}});
    EXPECT_EQ(ScanBytes(outer, options, "OUT.TGZ"),
              (std::vector<Reported>{{{"IN.ZIP", "GAME.EXE"}, expected, NotCheckedReason::None}}));
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, BlockEdgeTest,
                         testing::Values(1, 2, 3, 7, 29, 30, 31, 4096, engine::kScanBlockSize));

// A sparse member reads as a file does, its holes as zeros: here the one zero byte of a
// signature is a hole.
TEST(SparseMemberTest, ReadsItsHolesAsZeros) {
    const Bytes program = Program(4000, 1, 1000);
    ASSERT_EQ(program[1010], 0);
    const Bytes tar = BuildSparseTar("SPARSE.COM", program, {{0, 1010}, {1011, 2989}});
    for (const std::size_t blockSize : {std::size_t{7}, engine::kScanBlockSize}) {
        inside::ArchiveOptions options;
        options.blockSize = blockSize;
        EXPECT_EQ(ScanBytes(tar, options, "SPARSE.TAR"),
                  (std::vector<Reported>{{{"SPARSE.COM"}, 1, NotCheckedReason::None}}))
            << blockSize;
    }
}

// Old archives store names in a DOS code page: "ИГРА.COM" in CP866 is not UTF-8.
TEST(MemberNameTest, IsKeptAsTheStoredBytes) {
    const std::string cp866 = "\x88\x83\x90\x80/\x88\x83\x90\x80.COM";
    for (const ArchiveForm& form : {kZip, ArchiveForm{"ustar", "", ""}}) {
        EXPECT_EQ(ScanBytes(BuildArchive(form, {{cp866, Program(50, 0, 5)}})),
                  (std::vector<Reported>{{{cp866}, 0, NotCheckedReason::None}}))
            << form.format;
    }
}

TEST(EncryptedMemberTest, IsReportedAsEncrypted) {
    const Bytes inner = BuildArchive(kZip, {{"IN.COM", Program(50, 0, 5)}});
    const Bytes zip =
        BuildArchive({"zip", "", "zip:encryption=zipcrypt"},
                     {{"GAME.COM", Program(50, 0, 5)}, {"README.TXT", {}}, {"IN.ZIP", inner}});
    EXPECT_EQ(ScanBytes(zip), (std::vector<Reported>{
                                  Unchecked({"GAME.COM"}, NotCheckedReason::Encrypted),
                                  Unchecked({"IN.ZIP"}, NotCheckedReason::Encrypted),
                              }));
}

// The progress through a large archive grows as its members are read: a 7-Zip archive, whose
// list of members is read at its end first, tells nothing of that.
TEST_P(FormatTest, TellsItsProgressThroughTheFileAsItGrows) {
    constexpr std::size_t kBig = 3 << 20;
    Bytes big(kBig);  // bytes that no compression shrinks
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : big) {
        state = state * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    ASSERT_EQ(engine::MatchBytes(big), SCAN_CLEAN);
    const Bytes archive = BuildArchive(GetParam(), {{"BIG.EXE", big}, {"GAME.COM", Program(90)}});
    const std::vector<Told> told = ProgressOf(archive, "BIG.BIN");
    ASSERT_GE(told.size(), 4u);
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].size, archive.size());
        EXPECT_LE(told[i].read, archive.size());
        if (i > 0) {
            EXPECT_GT(told[i].read, told[i - 1].read);
        }
    }
    EXPECT_GE(told.back().read, kBig);
}

}  // namespace
