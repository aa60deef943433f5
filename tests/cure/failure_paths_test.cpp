// The cures that restore a program in place, when one of their file operations fails. Up to the
// cut the virus body is whole: the row keeps the virus name and a later request finishes the
// cure exactly. A failed write after the cut is an access error, with no counter moved; a failed
// sync after it leaves the program cured. Each failure is told with its reason.

#include <cerrno>
#include <cstring>

#include "platform/file_fault.h"
#include "samples/dos_samples.h"
#include "samples/pe_samples.h"
#include "scan/program_texts.h"
#include "scan/scan_run.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

using platform::FileOp;

struct FailureCase {
    std::string name;
    FileOp op;
    int nth;
};

struct InfectedKind {
    const char* file;
    const char* virus;
    Bytes (*make)();
    int syncsBeforeCut;
};

const InfectedKind kCom{"GAME.COM", "COM virus",
                        [] { return samples::InfectedCom(samples::CleanProgram(1000)); }, 1};
const InfectedKind kParasitic{"SETUP.EXE", "Parasitic",
                              [] {
                                  const samples::MzEntry entry{0x1234, 0x0056, 0x0FFE, 0x00A0};
                                  return samples::InfectedMz(samples::MzProgram(1000, entry),
                                                             entry);
                              },
                              1};
// The PE cure first puts a note of the headers behind the file, on disk on its own.
const InfectedKind kWin9x{"VIEWER.EXE", "Windows 9x-virus",
                          [] { return samples::InfectedPe().bytes; }, 2};

class CureFailure
    : public CureTest,
      public ::testing::WithParamInterface<std::tuple<const InfectedKind*, FailureCase>> {};

TEST_P(CureFailure, BeforeTheCutKeepsTheVirusNameAndALaterCureFinishes) {
    const auto& [kind, failure] = GetParam();
    const std::string reference = Write(std::string("whole/") + kind->file, kind->make());
    Cure(ScannedRow(reference));
    const Bytes cured = ReadFile(reference);
    scan.cured = 0;
    window.SetDlgItemInt(IDC_CURED, 0);
    const std::string path = Write(kind->file, kind->make());
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), kind->virus);
    platform::SetFileFaultForTesting(FailNth(failure.op, failure.nth));

    Cure(row);

    ExpectOutcome(row, kind->virus, 0, 0);
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find(std::strerror(EIO)), std::string::npos) << Notices()[0];
    platform::SetFileFaultForTesting(nullptr);
    Cure(row);
    EXPECT_EQ(ReadFile(path), cured);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

const FailureCase kRead{"ReadFails", FileOp::Read, 1};
const FailureCase kOpenForWriting{"OpenForWritingFails", FileOp::OpenWrite, 1};
const FailureCase kFirstWrite{"FirstWriteFails", FileOp::Write, 1};
const FailureCase kSecondWrite{"SecondWriteFails", FileOp::Write, 2};
const FailureCase kSync{"SyncFails", FileOp::Sync, 1};
const FailureCase kTruncate{"TruncateFails", FileOp::Truncate, 1};

const auto kCaseName = [](const auto& testInfo) { return std::get<1>(testInfo.param).name; };

// The COM cure writes once.
INSTANTIATE_TEST_SUITE_P(Com, CureFailure,
                         ::testing::Combine(::testing::Values(&kCom),
                                            ::testing::Values(kRead, kOpenForWriting, kFirstWrite,
                                                              kSync, kTruncate)),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(Parasitic, CureFailure,
                         ::testing::Combine(::testing::Values(&kParasitic),
                                            ::testing::Values(kRead, kOpenForWriting, kFirstWrite,
                                                              kSecondWrite, kSync, kTruncate)),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(Win9x, CureFailure,
                         ::testing::Combine(::testing::Values(&kWin9x),
                                            ::testing::Values(kRead, kOpenForWriting, kFirstWrite,
                                                              kSecondWrite, kSync, kTruncate)),
                         kCaseName);

class SyncAfterTheCut : public CureTest,
                        public ::testing::WithParamInterface<const InfectedKind*> {};

// The program is whole; whether it has reached the disk is not known, and the user is told so.
TEST_P(SyncAfterTheCut, FailingCuresWithANotice) {
    const InfectedKind& kind = *GetParam();
    const std::string path = Write(kind.file, kind.make());
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailNth(FileOp::Sync, kind.syncsBeforeCut + 1));

    Cure(row);

    ExpectOutcome(row, kStatusCured, 1, 0);
    EXPECT_EQ(Notices(), std::vector<std::string>{std::string(kTextNotOnDisk) + ": " +
                                                  std::strerror(EIO) + ": " + path});
}

INSTANTIATE_TEST_SUITE_P(InPlace, SyncAfterTheCut, ::testing::Values(&kCom, &kParasitic, &kWin9x),
                         [](const auto& testInfo) {
                             return std::string(testInfo.param->file).substr(0, 4);
                         });

}  // namespace
}  // namespace cure_testing
