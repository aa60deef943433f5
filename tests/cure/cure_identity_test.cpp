#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "samples/dos_samples.h"
#include "samples/pe_samples.h"
#include "scan/program_texts.h"
#include "scan/scan_run.h"
#include "tests/cure/cure_fixture.h"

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
    ASSERT_EQ(row->status, GetParam().virus);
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
    ExpectNotice(kReplaced, path);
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
    EXPECT_EQ(second->status, deleted ? kStatusDeleted : kStatusCured);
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
