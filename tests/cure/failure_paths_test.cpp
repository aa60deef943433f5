// The cures that restore a program in place, when one of their file operations fails: before the
// file was changed nothing changes at all (a later request tries again); after it, the row tells
// of an access error and no counter moves.

#include "platform/file_fault.h"
#include "samples/dos_samples.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"
#include "tests/cure/cure_fixture.h"

namespace cure_testing {
namespace {

using platform::FileOp;

struct FailureCase {
    std::string name;
    FileOp op;
    int nth;
    bool afterChange;
};

struct InfectedKind {
    const char* file;
    const char* virus;
    Bytes (*make)();
};

const InfectedKind kCom{"GAME.COM", "COM virus",
                        [] { return samples::InfectedCom(samples::CleanProgram(1000)); }};
const InfectedKind kParasitic{"SETUP.EXE", "Parasitic", [] {
                                  const samples::MzEntry entry{0x1234, 0x0056, 0x0FFE, 0x00A0};
                                  return samples::InfectedMz(samples::MzProgram(1000, entry),
                                                             entry);
                              }};

class CureFailure
    : public CureTest,
      public ::testing::WithParamInterface<std::tuple<const InfectedKind*, FailureCase>> {};

TEST_P(CureFailure, ChangesNothingOrTellsOfAnAccessError) {
    const auto& [kind, failure] = GetParam();
    const Bytes infected = kind->make();
    const std::string path = Write(kind->file, infected);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(row->status, kind->virus);
    platform::SetFileFaultForTesting(FailNth(failure.op, failure.nth));

    Cure(row);

    EXPECT_TRUE(EntryExists(path));
    if (failure.afterChange) {
        EXPECT_EQ(row->status, kStatusAccessError);
        EXPECT_EQ(g_nCured.load(), 0u);
        EXPECT_EQ(g_nDeleted.load(), 0u);
    } else {
        EXPECT_EQ(ReadFile(path), infected);
        ExpectNoOutcome(row, kind->virus);
    }
}

const FailureCase kBeforeChange[] = {
    {"ReadFails", FileOp::Read, 1, false},
    {"OpenForWritingFails", FileOp::OpenWrite, 1, false},
};

INSTANTIATE_TEST_SUITE_P(
    Com, CureFailure,
    ::testing::Combine(::testing::Values(&kCom),
                       ::testing::Values(kBeforeChange[0], kBeforeChange[1],
                                         FailureCase{"WriteFails", FileOp::Write, 1, true},
                                         FailureCase{"TruncateFails", FileOp::Truncate, 1, true})),
    [](const auto& testInfo) { return std::get<1>(testInfo.param).name; });

INSTANTIATE_TEST_SUITE_P(
    Parasitic, CureFailure,
    ::testing::Combine(::testing::Values(&kParasitic),
                       ::testing::Values(kBeforeChange[0], kBeforeChange[1],
                                         FailureCase{"FirstWriteFails", FileOp::Write, 1, true},
                                         FailureCase{"SecondWriteFails", FileOp::Write, 2, true},
                                         FailureCase{"TruncateFails", FileOp::Truncate, 1, true},
                                         FailureCase{"PageCountWriteFails", FileOp::Write, 3,
                                                     true})),
    [](const auto& testInfo) { return std::get<1>(testInfo.param).name; });

}  // namespace
}  // namespace cure_testing
