// One file listed twice under the same name (a folder named twice, a folder and a file in it, a
// list that repeats a path): a cure that removes the entry or puts another file under its name
// reports to both rows at once. Other names of the file are other entries.

#include <unistd.h>

#include <string>

#include "platform/file_fault.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

// The second spelling of "d/NAME" after the tree's own folder.
struct Spelling {
    const char* name;
    const char* folder;
};

class RepeatedPath : public CureTest, public ::testing::WithParamInterface<Spelling> {
  protected:
    // The rows of `file` in folder "d", written with `bytes`: as "d/file" and then as the case
    // spells it.
    std::pair<RowRef, RowRef> TwoRows(const std::string& file, const Bytes& bytes) {
        const std::string path = Write("d/" + file, bytes);
        const RowRef first = ScannedRow(path);
        const RowRef second = ScannedRow(tree.str() + GetParam().folder + file);
        EXPECT_EQ(first->id, second->id);
        EXPECT_EQ(StatusOf(*second), StatusOf(*first));
        return {first, second};
    }
};

TEST_P(RepeatedPath, DeletionShowsInEveryRowAndCountsOnce) {
    const auto [first, second] = TwoRows("notes.exe", samples::OverwrittenProgram(2));

    Cure(first);

    EXPECT_FALSE(EntryExists(first->path));
    ExpectOutcome(first, kStatusDeleted, 0, 1);
    EXPECT_EQ(StatusOf(*second), kStatusDeleted);
    EXPECT_TRUE(Notices().empty());
}

TEST_P(RepeatedPath, CompanionRestoreShowsInEveryRowAndCountsOnce) {
    const Bytes program = samples::MzProgram(900, {1, 2, 3, 4});
    const samples::CompanionPair pair = samples::CompanionInfected(program);
    Write("d/PROG.OVL", pair.ovl);
    const auto [first, second] = TwoRows("PROG.EXE", pair.infected);

    Cure(second);

    EXPECT_EQ(ReadFile(first->path), program);
    ExpectOutcome(second, kStatusCured, 1, 0);
    EXPECT_EQ(StatusOf(*first), kStatusCured);
    EXPECT_TRUE(Notices().empty());
}

TEST_P(RepeatedPath, FailedRemovalShowsInEveryRow) {
    const Bytes bytes = samples::OverwrittenProgram(1);
    const auto [first, second] = TwoRows("EDIT.COM", bytes);
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::Remove));

    Cure(first);

    EXPECT_EQ(ReadFile(first->path), bytes);
    ExpectOutcome(first, kStatusAccessError, 0, 0);
    EXPECT_EQ(StatusOf(*second), kStatusAccessError);
}

INSTANTIATE_TEST_SUITE_P(Spellings, RepeatedPath,
                         ::testing::Values(Spelling{"Alike", "/d/"},
                                           Spelling{"DoubledSeparator", "/d//"},
                                           Spelling{"ThroughDot", "/./d/"},
                                           Spelling{"ThroughParent", "/d/../d/"}),
                         CaseName());

using OtherName = CureTest;

// A hard link in the same folder is another entry: it still holds the infected file after the
// deletion, and the program is put back under the cured name only.
TEST_F(OtherName, OfTheFileKeepsItsVirusAfterADeletionOrARestore) {
    const samples::CompanionPair pair = samples::CompanionInfected(samples::CleanProgram(80));
    Write("companion/PROG.OVL", pair.ovl);
    const struct {
        std::string path;
        Bytes bytes;
        const char* virus;
        const char* status;
    } cases[] = {
        {Write("overwrite/notes.exe", samples::OverwrittenProgram(2)),
         samples::OverwrittenProgram(2), "Overwrite 2", kStatusDeleted},
        {Write("companion/PROG.EXE", pair.infected), pair.infected, "Companion", kStatusCured},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.virus);
        const std::string other = c.path.substr(0, c.path.rfind('/')) + "/COPY.EXE";
        ASSERT_EQ(link(c.path.c_str(), other.c_str()), 0);
        const RowRef cured = ScannedRow(c.path);
        const RowRef kept = ScannedRow(other);

        Cure(cured);

        EXPECT_EQ(StatusOf(*cured), c.status);
        EXPECT_EQ(StatusOf(*kept), c.virus);
        EXPECT_EQ(ReadFile(other), c.bytes);
    }
    EXPECT_EQ(scan.cured.load(), 1u);
    EXPECT_EQ(scan.deleted.load(), 1u);
}

}  // namespace
}  // namespace cure_testing
