/*
 * Runs cures that can only end with the file removed, and the failures that stop them. Each test
 * writes an infected sample, scans it into a row, cures that row, then checks the file on disk,
 * the row's status, the counters and, where a step fails, the notice. Injected faults are set
 * after the scan, so that they meet the cure's own file operations. A failed removal turns the row
 * into an access error, while a failed read leaves it with its virus name.
 */
#include <cerrno>
#include <cstring>

#include "platform/file_fault.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

// The files whose cure is the deletion ending.
struct IncurableCase {
    const char* name;
    // The extension matters as well as the contents: a companion found on a .COM file is deleted.
    const char* file;
    // Written as the file, and compared with it again when a failed cure must have left it whole.
    Bytes bytes;
    const char* virus;
};

class IncurableFile : public CureTest, public ::testing::WithParamInterface<IncurableCase> {};

TEST_P(IncurableFile, IsDeleted) {
    const IncurableCase& c = GetParam();
    const std::string path = Write(c.file, c.bytes);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), c.virus);

    Cure(row);

    EXPECT_FALSE(EntryExists(path));
    ExpectOutcome(row, kStatusDeleted, 0, 1);
}

TEST_P(IncurableFile, StaysWithAccessErrorWhenItCannotBeRemoved) {
    const IncurableCase& c = GetParam();
    const std::string path = Write(c.file, c.bytes);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::Remove));

    Cure(row);

    EXPECT_EQ(ReadFile(path), c.bytes);
    // The virus name gives way to the access error, yet neither counter moves, since nothing was
    // deleted.
    ExpectOutcome(row, kStatusAccessError, 0, 0);
    EXPECT_EQ(Notices(), std::vector<std::string>{std::string(kTextCannotDelete) + ": " +
                                                  std::strerror(EIO) + ": " + path});
}

// A file that cannot be read again may no longer be what the scan found: an error is never
// taken for a file with nothing left to restore.
TEST_P(IncurableFile, IsLeftAloneWhenItCannotBeRead) {
    const IncurableCase& c = GetParam();
    const std::string path = Write(c.file, c.bytes);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::OpenRead));

    Cure(row);

    EXPECT_EQ(ReadFile(path), c.bytes);
    ExpectNoOutcome(row, c.virus);
    EXPECT_EQ(Notices(),
              std::vector<std::string>{std::string(kTextCannotRead) + ": " + std::strerror(EIO) +
                                       ", лечение отменено: " + path});
}

// Puts clean bytes in front of the body made for an empty program. The size must not be below the
// body's, or the unsigned subtraction wraps around.
Bytes ParasiticOfSize(std::size_t size) {
    const Bytes body = samples::InfectedMz({}, {});
    Bytes bytes = samples::CleanProgram(size - body.size());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Only the one file is written, so CompanionWithoutOvl has no program beside it to restore from.
// 815 bytes is one less than the smallest parasite that is still restored.
INSTANTIATE_TEST_SUITE_P(
    Endings, IncurableFile,
    ::testing::Values(
        IncurableCase{"Overwrite1", "EDIT.COM", samples::OverwrittenProgram(1), "Overwrite 1"},
        IncurableCase{"Overwrite2", "calc.exe", samples::OverwrittenProgram(2), "Overwrite 2"},
        IncurableCase{"CompanionOnCom", "PROG.COM", samples::CompanionInfected({}).infected,
                      "Companion"},
        IncurableCase{"CompanionWithoutOvl", "PROG.Exe", samples::CompanionInfected({}).infected,
                      "Companion"},
        IncurableCase{"ParasiticAt815", "setup.exe", ParasiticOfSize(815), "Parasitic"}),
    CaseName());

using IncurableTest = CureTest;

// Its size, unread, is no answer: the file is not taken to be too small to restore.
TEST_F(IncurableTest, ParasiticThatCannotBeReadForItsSizeIsLeftAlone) {
    // A 2000-byte program is large enough to be restored, so a deletion here could only come from
    // taking the failed open for a small size.
    const Bytes bytes = samples::InfectedMz(samples::MzProgram(2000, {1, 2, 3, 4}), {});
    const std::string path = Write("setup.exe", bytes);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::OpenRead));

    Cure(row);

    EXPECT_EQ(ReadFile(path), bytes);
    ExpectNoOutcome(row, "Parasitic");
}

TEST_F(IncurableTest, DeletionsAddUpAcrossRows) {
    const RowRef first = ScannedRow(Write("a.com", samples::OverwrittenProgram(1)));
    const RowRef second = ScannedRow(Write("b.exe", samples::OverwrittenProgram(2)));

    Cure(first);
    Cure(second);

    // The count belongs to the whole scan and not to the row: the second deletion brings it to 2.
    ExpectOutcome(second, kStatusDeleted, 0, 2);
    EXPECT_EQ(StatusOf(*first), kStatusDeleted);
}

}  // namespace
}  // namespace cure_testing
