#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>

#include "platform/file_fault.h"
#include "platform/file_ops.h"
#include "samples/dos_samples.h"
#include "samples/pe_samples.h"
#include "scan/program_texts.h"
#include "scan/scan_run.h"
#include "scan/walk.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

// One infected file of each virus, as the scan lists it.
struct Infected {
    const char* name;
    const char* file;
    std::function<Bytes()> bytes;
    const char* virus;
    bool deletes;  // the cure of a readable infected file is the deletion ending
};

const Infected kInfected[] = {
    {"Com", "GAME.COM", [] { return samples::InfectedCom(samples::CleanProgram(900)); },
     "COM virus", false},
    {"Overwrite1", "EDIT.COM", [] { return samples::OverwrittenProgram(1); }, "Overwrite 1", true},
    {"Overwrite2", "calc.exe", [] { return samples::OverwrittenProgram(2); }, "Overwrite 2", true},
    {"Companion", "PROG.EXE",
     [] { return samples::CompanionInfected(samples::CleanProgram(80)).infected; }, "Companion",
     false},
    {"Parasitic", "setup.exe",
     [] {
         return samples::InfectedMz(samples::MzProgram(1500, {1, 2, 3, 4}), {5, 6, 7, 8});
     },
     "Parasitic", false},
    {"Win9x", "viewer.exe", [] { return samples::InfectedPe().bytes; }, "Windows 9x-virus", false},
};

constexpr const char* kGone = "Файл удалён или переименован после проверки";
constexpr const char* kReplaced = "Файл заменён другим после проверки";
constexpr const char* kChanged = "Файл изменён после проверки";
constexpr const char* kLink = "Путь ведёт к файлу через ссылку";

class EachVirus : public CureTest, public ::testing::WithParamInterface<Infected> {
  protected:
    // The one notice of a cure that did not act, naming the row's path.
    void ExpectNotice(const std::string& why, const std::string& path) const {
        EXPECT_EQ(Notices(), std::vector<std::string>{why + ", лечение отменено: " + path});
    }

    // The row of the only file below `dir`, as a walk of `dir` lists it.
    RowRef WalkedRow(const std::string& dir) {
        scan.scanning = true;
        ScanFolder(scan, tree.str() + "/" + dir);
        scan.scanning = false;
        return window.Rows().back();
    }

    // The infected file in folder `dir`, with the OVL file that the companion cure would use.
    std::string WriteInfected(const std::string& dir) {
        if (std::string(GetParam().virus) == "Companion") {
            Write(dir + "/PROG.OVL", samples::CompanionInfected(samples::CleanProgram(80)).ovl);
        }
        return Write(dir + "/" + GetParam().file, GetParam().bytes());
    }
};

TEST_P(EachVirus, FileReplacedByAnotherFileIsLeftAlone) {
    const std::string path = WriteInfected("d");
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), GetParam().virus);
    // The same bytes, but another file (saved beside it and renamed over it, so that it cannot
    // reuse the inode): a cure must not touch what the scan never saw.
    std::filesystem::rename(Write("d/new.tmp", GetParam().bytes()), path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), GetParam().bytes());
    ExpectNoOutcome(row, GetParam().virus);
    ExpectNotice(kReplaced, path);
}

TEST_P(EachVirus, FileReplacedByALinkToItIsLeftAlone) {
    const std::string path = WriteInfected("d");
    const RowRef row = ScannedRow(path);
    const std::string moved = tree.str() + "/moved.bin";
    std::filesystem::rename(path, moved);
    ASSERT_EQ(symlink(moved.c_str(), path.c_str()), 0);

    Cure(row);

    EXPECT_EQ(ReadFile(moved), GetParam().bytes());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    ExpectNoOutcome(row, GetParam().virus);
    ExpectNotice(kLink, path);
}

TEST_P(EachVirus, FolderSwappedForALinkToAnotherIsLeftAlone) {
    const std::string path = WriteInfected("d");
    const RowRef row = ScannedRow(path);
    std::filesystem::rename(tree.path() / "d", tree.path() / "old");
    const std::string other = WriteInfected("other");
    std::filesystem::create_directory_symlink("other", tree.path() / "d");

    Cure(row);

    EXPECT_EQ(ReadFile(other), GetParam().bytes());
    EXPECT_EQ(ReadFile(tree.str() + "/old/" + GetParam().file), GetParam().bytes());
    ExpectNoOutcome(row, GetParam().virus);
    ExpectNotice(kTextFolderReplaced, path);
}

// The walk's folder swapped, after the scan passed it, for a link to or a copy of a folder that
// holds another name of the very same infected file (and, for the companion, another OVL file):
// a cure must not follow it there. Only the folder the walk listed counts.
TEST_P(EachVirus, FolderOfTheWalkSwappedForOneHoldingTheSameFileIsLeftAlone) {
    for (const bool asLink : {true, false}) {
        SCOPED_TRACE(asLink ? "link" : "folder");
        const std::string walked = asLink ? "walk-link" : "walk-folder";
        const std::string victim = asLink ? "victim" : "walk-folder/sub";
        WriteInfected(walked + "/sub");
        const RowRef row = WalkedRow(walked);
        const std::string path = tree.str() + "/" + walked + "/sub/" + GetParam().file;
        ASSERT_EQ(row->path, path);
        std::filesystem::rename(tree.path() / walked / "sub", tree.path() / walked / "old");
        std::filesystem::create_directories(tree.path() / victim);
        const Bytes ovl = samples::CleanProgram(64);
        Write(victim + "/PROG.OVL", ovl);
        ASSERT_EQ(link((tree.str() + "/" + walked + "/old/" + GetParam().file).c_str(),
                       (tree.str() + "/" + victim + "/" + GetParam().file).c_str()),
                  0);
        if (asLink) {
            std::filesystem::create_directory_symlink("../victim", tree.path() / walked / "sub");
        }

        Cure(row);

        EXPECT_EQ(ReadFile(tree.str() + "/" + victim + "/" + GetParam().file), GetParam().bytes());
        EXPECT_EQ(ReadFile(tree.str() + "/" + victim + "/PROG.OVL"), ovl);
        ExpectNoOutcome(row, GetParam().virus);
        EXPECT_EQ(Notices().back(),
                  std::string(kTextFolderReplaced) + ", лечение отменено: " + path);
    }
}

// The same inode, but not the content the scan saw: written to at its start, grown, or another
// file born under the reused inode number. A cure works from bytes it has not checked.
TEST_P(EachVirus, FileChangedSinceTheScanIsLeftAlone) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
        const char* why;
    } cases[] = {
        {"first byte rewritten",
         [](const std::string& path) {
             Bytes bytes = ReadFile(path);
             bytes[0] ^= 0x01;
             const platform::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
             ASSERT_TRUE(platform::WriteAt(fd.get(), std::span(bytes).first(1), 0));
         },
         kChanged},
        {"bytes appended",
         [](const std::string& path) {
             const platform::UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
             ASSERT_EQ(write(fd.get(), "tail", 4), 4);
         },
         kChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteInfected(c.name);
        const RowRef row = ScannedRow(path);
        c.change(path);
        const Bytes changed = ReadFile(path);

        Cure(row);

        EXPECT_EQ(ReadFile(path), changed);
        ExpectNoOutcome(row, GetParam().virus);
        EXPECT_EQ(Notices().back(), std::string(c.why) + ", лечение отменено: " + path);
    }
}

// Another user's file may take the inode number of the infected file once it is deleted. The
// file system hands freed numbers out again at once, so a few tries find one.
TEST_P(EachVirus, AnotherFileUnderTheReusedInodeNumberIsLeftAlone) {
    const std::string path = WriteInfected("d");
    const RowRef row = ScannedRow(path);
    std::filesystem::remove(path);
    const Bytes replacement = GetParam().bytes();
    bool reused = false;
    for (int attempt = 0; attempt < 64 && !reused; ++attempt) {
        Write("d/" + std::string(GetParam().file), replacement);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        reused = platform::FileIdOf(st) == row->id;
        if (!reused) {
            std::filesystem::rename(path, path + "." + std::to_string(attempt));
        }
    }
    if (!reused) {
        GTEST_SKIP() << "this file system gave out no inode number again";
    }

    Cure(row);

    EXPECT_EQ(ReadFile(path), replacement);
    ExpectNoOutcome(row, GetParam().virus);
    ExpectNotice(kReplaced, path);
}

// An error on the way to the file is no answer about it: whatever the cure would do, it does
// nothing, and says why.
TEST_P(EachVirus, FileThatCannotBeCheckedAgainIsLeftAlone) {
    const struct {
        const char* name;
        platform::FileOp op;
        const char* why;
    } cases[] = {
        {"folder", platform::FileOp::OpenFolder, kTextCannotLookUp},
        {"open", platform::FileOp::OpenRead, kTextCannotRead},
        {"read", platform::FileOp::Read, kTextCannotRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteInfected(c.name);
        const RowRef row = ScannedRow(path);
        platform::SetFileFaultForTesting(FailNth(c.op));

        Cure(row);

        platform::SetFileFaultForTesting(nullptr);
        EXPECT_EQ(ReadFile(path), GetParam().bytes());
        ExpectNoOutcome(row, GetParam().virus);
        EXPECT_EQ(Notices().back(),
                  std::string(c.why) + ": " + std::strerror(EIO) + ", лечение отменено: " + path);
    }
}

// The walk lists a file twice when a linked folder leads to it again: both rows name one entry
// of one folder. Whatever the cure did, restored the file in place, deleted it or put the
// program it hid under its name, both rows say so, and it counts once.
TEST_P(EachVirus, SecondRowOfTheSameFile) {
    WriteInfected("real");
    std::filesystem::create_directory_symlink("real", tree.path() / "link");
    const RowRef first = ScannedRow(tree.str() + "/real/" + GetParam().file);
    const RowRef second = ScannedRow(tree.str() + "/link/" + GetParam().file);
    ASSERT_EQ(first->id, second->id);

    Cure(first);

    const bool deleted = GetParam().deletes;
    EXPECT_EQ(StatusOf(*second), deleted ? kStatusDeleted : kStatusCured);
    ExpectOutcome(first, deleted ? kStatusDeleted : kStatusCured, deleted ? 0 : 1, deleted ? 1 : 0);
    EXPECT_TRUE(Notices().empty());
}

// A file, or its folder, gone since the scan: no cure acts, and the user is told so.
TEST_P(EachVirus, FileGoneSinceTheScan) {
    const std::string path = WriteInfected("d");
    const RowRef row = ScannedRow(path);
    std::filesystem::remove(path);

    Cure(row);

    ExpectNoOutcome(row, GetParam().virus);
    EXPECT_FALSE(EntryExists(path));
    ExpectNotice(kGone, path);
}

TEST_P(EachVirus, FolderGoneSinceTheScan) {
    const std::string path = WriteInfected("d");
    const RowRef row = ScannedRow(path);
    std::filesystem::remove_all(tree.path() / "d");

    Cure(row);

    ExpectNoOutcome(row, GetParam().virus);
    ExpectNotice(kGone, path);
}

TEST_P(EachVirus, FileNoLongerInfectedIsLeftAlone) {
    const std::string path = WriteInfected("d");
    const RowRef row = ScannedRow(path);
    const Bytes clean = samples::CleanProgram(2000);
    Write("d/" + std::string(GetParam().file), clean);  // rewritten in place: the same file

    Cure(row);

    EXPECT_EQ(ReadFile(path), clean);
    ExpectNoOutcome(row, GetParam().virus);
    ExpectNotice(kChanged, path);
}

INSTANTIATE_TEST_SUITE_P(Viruses, EachVirus, ::testing::ValuesIn(kInfected), CaseName());

}  // namespace
}  // namespace cure_testing
