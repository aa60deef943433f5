#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "platform/file_fault.h"
#include "platform/file_ops.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"

namespace cure_testing {
namespace {

using CompanionCure = CureTest;

struct NamesCase {
    const char* name;
    const char* infected;
    const char* ovl;
};

class CompanionNames : public CureTest, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(CompanionNames, PutsTheOvlProgramBack) {
    const Bytes program = samples::MzProgram(3000, {0x10, 0x20, 0x30, 0x40});
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    const std::string path = Write(GetParam().infected, pair.infected);
    const std::string ovl = Write(GetParam().ovl, pair.ovl);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(row->status, "Companion");

    Cure(row);

    EXPECT_EQ(ReadFile(path), program);
    EXPECT_FALSE(EntryExists(ovl));
    ExpectOutcome(row, kStatusCured, 1, 0);
}

// The OVL name is the infected one ending in "OVL"; failing that, the one name of the folder
// that equals it but for the case of its letters.
INSTANTIATE_TEST_SUITE_P(Names, CompanionNames,
                         ::testing::Values(NamesCase{"UpperCase", "PROG.EXE", "PROG.OVL"},
                                           NamesCase{"LowerCase", "prog.exe", "prog.OVL"},
                                           NamesCase{"MixedCase", "Prog.eXe", "Prog.OVL"},
                                           NamesCase{"InSubfolder", "a/b/x.exe", "a/b/x.OVL"},
                                           NamesCase{"OvlAllLowerCase", "prog.exe", "prog.ovl"},
                                           NamesCase{"OvlStemInOtherCase", "GAME.EXE", "game.OVL"},
                                           NamesCase{"OvlMixedCase", "Game.exe", "gAME.oVl"}),
                         CaseName());

TEST_F(CompanionCure, RestoresTheBytesThatAreLineEndsAndEndOfFileMarks) {
    const Bytes program = {0x4D, 0x5A, 0x0A, 0x0D, 0x1A, 0xF5, 0x00, 0xFF, 0x1A, 0x0A, 0x77};
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    ASSERT_EQ(pair.ovl[0], 0xB2);
    ASSERT_EQ(pair.ovl[5], 0x0A);  // stored as the complement of 0xF5
    const std::string path = Write("PROG.EXE", pair.infected);
    Write("PROG.OVL", pair.ovl);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), program);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

TEST_F(CompanionCure, ShortOvlEndsTenBytesLongPaddedWithZeros) {
    const Bytes program = {0x4D, 0x5A, 0x90, 0x00};
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    const std::string path = Write("PROG.EXE", pair.infected);
    Write("PROG.OVL", pair.ovl);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), (Bytes{0x4D, 0x5A, 0x90, 0x00, 0, 0, 0, 0, 0, 0}));
    ExpectOutcome(row, kStatusCured, 1, 0);
}

TEST_F(CompanionCure, TwoOvlNamesDifferingInCaseAreNoOvl) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
    const std::string path = Write("prog.exe", pair.infected);
    const std::string lower = Write("prog.ovl", pair.ovl);
    const std::string mixed = Write("Prog.Ovl", pair.ovl);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_FALSE(EntryExists(path));
    EXPECT_EQ(ReadFile(lower), pair.ovl);
    EXPECT_EQ(ReadFile(mixed), pair.ovl);
    ExpectOutcome(row, kStatusDeleted, 0, 1);
}

TEST_F(CompanionCure, DanglingLinkForOvlCountsAsNoOvl) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = tree.str() + "/PROG.OVL";
    ASSERT_EQ(symlink("nowhere", ovl.c_str()), 0);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_FALSE(EntryExists(path));
    EXPECT_TRUE(EntryExists(ovl));
    ExpectOutcome(row, kStatusDeleted, 0, 1);
}

// An OVL name that leads to something other than a program of its own: the cure must neither
// move it nor write through it, nor wait on it.
struct OddOvlCase {
    const char* name;
    void (*make)(const std::string& ovl, const std::string& infected, const std::string& other);
};

class OddOvl : public CureTest, public ::testing::WithParamInterface<OddOvlCase> {};

TEST_P(OddOvl, EndsWithNoChange) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string other = Write("elsewhere/keep.bin", pair.ovl);
    const std::string ovl = tree.str() + "/PROG.OVL";
    GetParam().make(ovl, path, other);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), pair.infected);
    EXPECT_EQ(ReadFile(other), pair.ovl);
    EXPECT_TRUE(EntryExists(ovl));
    ExpectNoOutcome(row, "Companion");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OddOvl,
    ::testing::Values(
        OddOvlCase{"LinkToAProgram",
                   [](const std::string& ovl, const std::string&, const std::string& other) {
                       ASSERT_EQ(symlink(other.c_str(), ovl.c_str()), 0);
                   }},
        OddOvlCase{"Fifo", [](const std::string& ovl, const std::string&,
                              const std::string&) { ASSERT_EQ(mkfifo(ovl.c_str(), 0644), 0); }},
        OddOvlCase{"Folder", [](const std::string& ovl, const std::string&,
                                const std::string&) { ASSERT_EQ(mkdir(ovl.c_str(), 0755), 0); }},
        OddOvlCase{"TheInfectedFileItself",
                   [](const std::string& ovl, const std::string& infected, const std::string&) {
                       ASSERT_EQ(link(infected.c_str(), ovl.c_str()), 0);
                   }}),
    CaseName());

TEST_F(CompanionCure, FifoWithBytesWaitingIsNotMovedOrWrittenTo) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = tree.str() + "/PROG.OVL";
    ASSERT_EQ(mkfifo(ovl.c_str(), 0644), 0);
    const platform::UniqueFd writer(open(ovl.c_str(), O_RDWR | O_NONBLOCK));
    ASSERT_TRUE(writer);
    ASSERT_EQ(write(writer.get(), pair.ovl.data(), 20), 20);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), pair.infected);
    EXPECT_TRUE(EntryExists(ovl));
    ExpectNoOutcome(row, "Companion");
}

TEST_F(CompanionCure, FailedRenameLosesNothing) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = Write("PROG.OVL", pair.ovl);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::Rename));

    Cure(row);

    EXPECT_EQ(ReadFile(path), pair.infected);
    EXPECT_EQ(ReadFile(ovl), pair.ovl);
    ExpectNoOutcome(row, "Companion");
}

// The OVL file may have other names (a backup made with hard links): they keep what they hold.
// The program comes back as a file of its own, with the owner, mode and times of the OVL file.
TEST_F(CompanionCure, OvlWithAnotherNameOutsideTheTreeIsNotWritten) {
    const Bytes program = samples::CleanProgram(5000);
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    const std::string path = Write("tree/PROG.EXE", pair.infected);
    const std::string ovl = Write("tree/PROG.OVL", pair.ovl);
    const std::string backup = tree.str() + "/backup.ovl";
    ASSERT_EQ(link(ovl.c_str(), backup.c_str()), 0);
    ASSERT_EQ(chown(ovl.c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(ovl.c_str(), 0751), 0);
    const timespec times[2] = {{1000000, 0}, {2000000, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, ovl.c_str(), times, 0), 0);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), program);
    EXPECT_FALSE(EntryExists(ovl));
    EXPECT_EQ(ReadFile(backup), pair.ovl);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(st.st_mtim.tv_sec, 2000000);
    EXPECT_EQ(st.st_nlink, 1u);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

// Nothing of the user's changes before the rename: a failure until then leaves both files, and
// no file of the cure's own behind.
TEST_F(CompanionCure, FailureBeforeTheRenameLeavesBothFilesAlone) {
    for (const platform::FileOp op :
         {platform::FileOp::Create, platform::FileOp::Write, platform::FileOp::Attributes,
          platform::FileOp::Sync, platform::FileOp::Rename}) {
        testing_support::TempDir folder;
        const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
        const std::string path = folder.Write("PROG.EXE", pair.infected).string();
        const std::string ovl = folder.Write("PROG.OVL", pair.ovl).string();
        const RowRef row = ScannedRow(path);
        platform::SetFileFaultForTesting(FailNth(op));

        Cure(row);

        EXPECT_EQ(ReadFile(path), pair.infected);
        EXPECT_EQ(ReadFile(ovl), pair.ovl);
        EXPECT_EQ(testing_support::Listing(folder.path()).size(), 2u);
        ExpectNoOutcome(row, "Companion");
    }
}

// The program comes back from the OVL file whether or not the infected one can be read.
TEST_F(CompanionCure, InfectedFileThatCannotBeReadIsStillReplaced) {
    const Bytes program = samples::CleanProgram(50);
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = Write("PROG.OVL", pair.ovl);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::OpenRead));

    Cure(row);

    EXPECT_EQ(ReadFile(path), program);
    EXPECT_FALSE(EntryExists(ovl));
    ExpectOutcome(row, kStatusCured, 1, 0);
}

TEST_F(CompanionCure, OvlThatCannotBeOpenedOrReadEndsWithNoChange) {
    // The first open and read are those of the infected file, which is checked again (one read:
    // its signature is certain before its end).
    for (const auto& [op, nth] :
         {std::pair{platform::FileOp::OpenRead, 2}, std::pair{platform::FileOp::Read, 2}}) {
        const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
        const std::string path = Write("PROG.EXE", pair.infected);
        const std::string ovl = Write("PROG.OVL", pair.ovl);
        const RowRef row = ScannedRow(path);
        platform::SetFileFaultForTesting(FailNth(op, nth));

        Cure(row);

        EXPECT_EQ(ReadFile(path), pair.infected);
        EXPECT_EQ(ReadFile(ovl), pair.ovl);
        ExpectNoOutcome(row, "Companion");
    }
}

}  // namespace
}  // namespace cure_testing
