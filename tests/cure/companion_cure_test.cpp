#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/file_fault.h"
#include "platform/file_ops.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

using CompanionCure = CureTest;
using platform::FileOp;

// Fails the first file operation of kind `op` with `error`; every other one goes ahead.
platform::FileFault FailFirstWith(FileOp op, int error) {
    auto seen = std::make_shared<bool>(false);
    return [=](FileOp asked) { return asked == op && !std::exchange(*seen, true) ? error : 0; };
}

// One notice was shown after the first `before`, and it holds `why` and, where it is not 0, the
// system's reason for `error`.
void ExpectOneNotice(const std::vector<std::string>& notices, const std::string& why, int error,
                     std::size_t before = 0) {
    ASSERT_EQ(notices.size(), before + 1);
    EXPECT_NE(notices.back().find(why), std::string::npos) << notices.back();
    if (error != 0) {
        EXPECT_NE(notices.back().find(std::strerror(error)), std::string::npos) << notices.back();
    }
}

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
    ASSERT_EQ(StatusOf(*row), "Companion");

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
    const char* why;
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
    ExpectOneNotice(Notices(), GetParam().why, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OddOvl,
    ::testing::Values(
        OddOvlCase{"LinkToAProgram",
                   [](const std::string& ovl, const std::string&, const std::string& other) {
                       ASSERT_EQ(symlink(other.c_str(), ovl.c_str()), 0);
                   },
                   kTextOvlNotAFile},
        OddOvlCase{"Fifo",
                   [](const std::string& ovl, const std::string&, const std::string&) {
                       ASSERT_EQ(mkfifo(ovl.c_str(), 0644), 0);
                   },
                   kTextOvlNotAFile},
        OddOvlCase{"Folder",
                   [](const std::string& ovl, const std::string&, const std::string&) {
                       ASSERT_EQ(mkdir(ovl.c_str(), 0755), 0);
                   },
                   kTextOvlNotAFile},
        OddOvlCase{"TheInfectedFileItself",
                   [](const std::string& ovl, const std::string& infected, const std::string&) {
                       ASSERT_EQ(link(infected.c_str(), ovl.c_str()), 0);
                   },
                   kTextOvlIsTheFile}),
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
    ExpectOneNotice(Notices(), kTextRestoreFailed, EIO);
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
    for (const FileOp op : {FileOp::Create, FileOp::Write, FileOp::Truncate, FileOp::Sync,
                            FileOp::Link, FileOp::Rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        const std::size_t before = Notices().size();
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
        ExpectOneNotice(Notices(), kTextRestoreFailed, EIO, before);
        platform::SetFileFaultForTesting(nullptr);
    }
}

// An infected file that cannot be read again may no longer be what the scan found: neither it
// nor the OVL file is touched.
TEST_F(CompanionCure, InfectedFileThatCannotBeReadIsLeftAlone) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = Write("PROG.OVL", pair.ovl);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::OpenRead));

    Cure(row);

    EXPECT_EQ(ReadFile(path), pair.infected);
    EXPECT_EQ(ReadFile(ovl), pair.ovl);
    ExpectNoOutcome(row, "Companion");
    EXPECT_EQ(Notices(), std::vector<std::string>{std::string(kTextCannotRead) + ": " +
                                                  std::strerror(EIO) + kTextCureCancelled + path});
}

TEST_F(CompanionCure, OvlThatCannotBeOpenedOrReadEndsWithNoChange) {
    // The first open is that of the infected file, which is checked again, and so are the first
    // two reads: its signature (certain before its end) and the bytes before it, where an
    // installer's archive would lie.
    for (const auto& [op, nth, why] : {std::tuple{FileOp::OpenRead, 2, kTextOvlUnreadable},
                                       std::tuple{FileOp::Read, 3, kTextRestoreFailed}}) {
        const std::size_t before = Notices().size();
        const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
        const std::string path = Write("PROG.EXE", pair.infected);
        const std::string ovl = Write("PROG.OVL", pair.ovl);
        const RowRef row = ScannedRow(path);
        platform::SetFileFaultForTesting(FailNth(op, nth));

        Cure(row);

        EXPECT_EQ(ReadFile(path), pair.infected);
        EXPECT_EQ(ReadFile(ovl), pair.ovl);
        ExpectNoOutcome(row, "Companion");
        ExpectOneNotice(Notices(), why, EIO, before);
    }
}

// The infected file goes only when the folder surely holds no OVL file. A look-up that gets no
// answer leaves both files alone and tells why, whether an OVL file is there or not.
struct LookUpCase {
    const char* name;
    FileOp op;
    int error;
    const char* ovl;  // the OVL file beside PROG.EXE, if any
};

class OvlLookUpFails : public CureTest, public ::testing::WithParamInterface<LookUpCase> {};

TEST_P(OvlLookUpFails, LeavesBothFilesAloneAndSaysWhy) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = GetParam().ovl ? Write(GetParam().ovl, pair.ovl) : std::string();
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailFirstWith(GetParam().op, GetParam().error));

    Cure(row);

    EXPECT_EQ(ReadFile(path), pair.infected);
    if (!ovl.empty()) {
        EXPECT_EQ(ReadFile(ovl), pair.ovl);
    }
    ExpectNoOutcome(row, "Companion");
    ExpectOneNotice(Notices(), kTextOvlLookupFailed, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, OvlLookUpFails,
    ::testing::Values(LookUpCase{"NoSearchRightOvlThere", FileOp::LookUp, EACCES, "PROG.OVL"},
                      LookUpCase{"NoSearchRightNoOvl", FileOp::LookUp, EACCES, nullptr},
                      LookUpCase{"IoErrorOvlThere", FileOp::LookUp, EIO, "PROG.OVL"},
                      LookUpCase{"IoErrorNoOvl", FileOp::LookUp, EIO, nullptr},
                      LookUpCase{"ListingFailsOvlInOtherCase", FileOp::List, EIO, "prog.ovl"},
                      LookUpCase{"ListingFailsNoOvl", FileOp::List, EIO, nullptr},
                      LookUpCase{"ListingRefusedNoOvl", FileOp::List, EACCES, nullptr}),
    CaseName());

// An OVL file owned by another user: where its owner, mode, times or extended attributes cannot
// be given to the program (FAT through FUSE has no fchmod, a user cannot give a file away), the
// program still comes back, and the user is told what it lacks.
struct AttributeCase {
    const char* name;
    FileOp op;
    int error;
    const char* why;
};

class AttributeNotCopied : public CureTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeNotCopied, ProgramIsRestoredWithANotice) {
    const Bytes program = samples::CleanProgram(5000);
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = Write("PROG.OVL", pair.ovl);
    ASSERT_EQ(chown(ovl.c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(ovl.c_str(), 0751), 0);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailFirstWith(GetParam().op, GetParam().error));

    Cure(row);

    EXPECT_EQ(ReadFile(path), program);
    EXPECT_FALSE(EntryExists(ovl));
    ExpectOutcome(row, kStatusCured, 1, 0);
    ExpectOneNotice(Notices(), GetParam().why, GetParam().error);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid == 1234u, GetParam().op != FileOp::Owner);
    EXPECT_EQ((st.st_mode & 07777) == 0751u, GetParam().op != FileOp::Mode);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeNotCopied,
    ::testing::Values(AttributeCase{"OwnerRefused", FileOp::Owner, EPERM, kTextOwnerNotCopied},
                      AttributeCase{"ModeNotImplemented", FileOp::Mode, ENOSYS, kTextModeNotCopied},
                      AttributeCase{"TimesRefused", FileOp::Times, EPERM, kTextTimesNotCopied},
                      AttributeCase{"ExtendedNotSupported", FileOp::ExtendedAttributes, ENOTSUP,
                                    kTextXattrsNotCopied}),
    CaseName());

// A set-user-id program whose owner cannot be given back must not become a set-user-id program
// of the curing user.
TEST_F(CompanionCure, SetIdBitsGoOnlyWithTheirOwner) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(50));
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = Write("PROG.OVL", pair.ovl);
    ASSERT_EQ(chown(ovl.c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(ovl.c_str(), 06755), 0);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailFirstWith(FileOp::Owner, EPERM));

    Cure(row);

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_gid, 5678u);  // the group alone may be given
    EXPECT_EQ(st.st_mode & 07777, 02755u);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

// Extended attributes come along, and with them a POSIX ACL (stored as the attribute
// system.posix_acl_access: a version, then entries of tag, permissions and id).
TEST_F(CompanionCure, ExtendedAttributesAndAclComeAlong) {
    const Bytes program = samples::CleanProgram(500);
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = Write("PROG.OVL", pair.ovl);
    const std::string note = "from the old disk";
    if (setxattr(ovl.c_str(), "user.origin", note.data(), note.size(), 0) != 0) {
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    }
    const auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        return std::vector<std::uint8_t>{
            static_cast<std::uint8_t>(tag),      static_cast<std::uint8_t>(tag >> 8),
            static_cast<std::uint8_t>(perm),     0,
            static_cast<std::uint8_t>(id),       static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
    };
    Bytes acl = {2, 0, 0, 0};
    for (const Bytes& part :
         {entry(0x01, 7, UINT32_MAX), entry(0x02, 4, 1234), entry(0x04, 5, UINT32_MAX),
          entry(0x10, 5, UINT32_MAX), entry(0x20, 4, UINT32_MAX)}) {
        acl.insert(acl.end(), part.begin(), part.end());
    }
    const bool withAcl =
        setxattr(ovl.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), program);
    ExpectOutcome(row, kStatusCured, 1, 0);
    EXPECT_TRUE(Notices().empty());
    std::string got(64, '\0');
    const ssize_t length = getxattr(path.c_str(), "user.origin", got.data(), got.size());
    ASSERT_GE(length, 0) << std::strerror(errno);
    EXPECT_EQ(got.substr(0, static_cast<std::size_t>(length)), note);
    if (withAcl) {
        Bytes restored(acl.size() + 64);
        const ssize_t aclLength =
            getxattr(path.c_str(), "system.posix_acl_access", restored.data(), restored.size());
        ASSERT_GE(aclLength, 0) << std::strerror(errno);
        restored.resize(static_cast<std::size_t>(aclLength));
        EXPECT_EQ(restored, acl);
    }
}

// A sparse OVL file gives an equally sparse program: its holes are not written out as zeros.
TEST_F(CompanionCure, HolesOfTheOvlFileStayHoles) {
    constexpr off_t kSize = 64 << 20;
    const Bytes program = samples::CleanProgram(3000);
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    const std::string path = Write("PROG.EXE", pair.infected);
    const std::string ovl = Write("PROG.OVL", pair.ovl);
    const Bytes middle(5000, 0x5A);
    {
        const platform::UniqueFd fd(open(ovl.c_str(), O_WRONLY));
        ASSERT_TRUE(fd);
        ASSERT_EQ(pwrite(fd.get(), middle.data(), middle.size(), kSize / 2),
                  static_cast<ssize_t>(middle.size()));
        ASSERT_EQ(ftruncate(fd.get(), kSize), 0);
    }
    struct stat st {};
    ASSERT_EQ(stat(ovl.c_str(), &st), 0);
    if (st.st_blocks * 512 > (1 << 20)) {
        GTEST_SKIP() << "this file system keeps no holes";
    }
    const RowRef row = ScannedRow(path);

    Cure(row);

    ExpectOutcome(row, kStatusCured, 1, 0);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kSize);
    EXPECT_LE(st.st_blocks * 512, 1 << 20);
    // Between the stretches below, a hole reads as the zeros it stands for.
    const platform::UniqueFd fd(open(path.c_str(), O_RDONLY));
    ASSERT_TRUE(fd);
    for (const auto& [at, bytes] :
         {std::pair{off_t{0}, program}, std::pair{kSize / 2 - 16, Bytes(16, 0)},
          std::pair{kSize / 2, middle}, std::pair{kSize - 16, Bytes(16, 0)}}) {
        Bytes got(bytes.size());
        ASSERT_EQ(pread(fd.get(), got.data(), got.size(), at), static_cast<ssize_t>(got.size()));
        EXPECT_EQ(got, bytes) << "at " << at;
    }
}

// Once the program is back, a step that fails after the rename takes nothing from the cure:
// "Вылечен", and the user is told what is left to do.
TEST_F(CompanionCure, FailureAfterTheRenameIsCuredWithANotice) {
    for (const auto& [op, nth, why] : {std::tuple{FileOp::Remove, 1, kTextOvlKept},
                                       std::tuple{FileOp::Sync, 2, kTextMayNotBeOnDisk}}) {
        testing_support::TempDir folder;
        const Bytes program = samples::CleanProgram(50);
        const samples::CompanionPair pair = samples::CompanionInfected(program);
        const std::string path = folder.Write("PROG.EXE", pair.infected).string();
        const std::string ovl = folder.Write("PROG.OVL", pair.ovl).string();
        const RowRef row = ScannedRow(path);
        const std::size_t before = Notices().size();
        const std::uint32_t cured = scan.cured;
        platform::SetFileFaultForTesting(FailNth(op, nth));

        Cure(row);

        EXPECT_EQ(ReadFile(path), program);
        EXPECT_EQ(EntryExists(ovl), op == FileOp::Remove);
        EXPECT_EQ(StatusOf(*row), kStatusCured);
        EXPECT_EQ(scan.cured, cured + 1);
        ExpectOneNotice(Notices(), why, EIO, before);
        platform::SetFileFaultForTesting(nullptr);
    }
}

// While the program is written, the folder shows nothing of the cure's own: a crash then
// leaves no file behind. Where the file system makes no file without a name, a hidden one
// stands in, and goes again.
TEST_F(CompanionCure, CopyInProgressHasNoNameInTheFolder) {
    for (const int unnamed : {0, EOPNOTSUPP}) {
        testing_support::TempDir folder;
        const Bytes program = samples::CleanProgram(200000);
        const samples::CompanionPair pair = samples::CompanionInfected(program);
        const std::string path = folder.Write("PROG.EXE", pair.infected).string();
        folder.Write("PROG.OVL", pair.ovl);
        const RowRef row = ScannedRow(path);
        auto shown = std::make_shared<std::size_t>(0);
        auto creates = std::make_shared<int>(0);
        platform::SetFileFaultForTesting([&folder, shown, creates, unnamed](FileOp op) {
            if (op == FileOp::Write) {
                *shown = std::max(*shown, testing_support::Listing(folder.path()).size());
            }
            return op == FileOp::Create && ++*creates == 1 ? unnamed : 0;
        });

        Cure(row);

        EXPECT_EQ(*shown, unnamed == 0 ? 2u : 3u);
        EXPECT_EQ(ReadFile(path), program);
        EXPECT_EQ(testing_support::Listing(folder.path()), std::vector<std::string>{"PROG.EXE"});
        EXPECT_EQ(StatusOf(*row), kStatusCured);
        platform::SetFileFaultForTesting(nullptr);
    }
}

}  // namespace
}  // namespace cure_testing
