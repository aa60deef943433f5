/*
 * Checks how an infected COM program is cured: each test writes a sample, scans it into a row,
 * cures that row, then compares the file's bytes and the recorded outcome. The body is 733 bytes
 * long, so sizes around that number are the edge cases.
 */
#include <array>

#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

struct ComCase {
    const char* name;
    std::size_t hostSize;
    std::array<std::uint8_t, 3> saved;
};

class ComCure : public CureTest, public ::testing::WithParamInterface<ComCase> {};
using ComCureTest = CureTest;

TEST_P(ComCure, PutsTheSavedBytesBackAndCutsTheBody) {
    const ComCase& c = GetParam();
    const Bytes host = samples::CleanProgram(c.hostSize);
    const std::string path = Write("GAME.COM", samples::InfectedCom(host, c.saved));
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), "COM virus");

    Cure(row);

    Bytes expected = host;
    // A host shorter than three bytes takes back only as many saved bytes as it has: with hostSize
    // 1 the 734-byte file shrinks to the single byte 0x41, and with 0 it ends up empty.
    for (std::size_t i = 0; i < expected.size() && i < 3; ++i) {
        expected[i] = c.saved[i];
    }
    EXPECT_EQ(ReadFile(path), expected);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ComCure,
    ::testing::Values(ComCase{"Size733", 0, {0x0A, 0x1A, 0x0D}},
                      ComCase{"Size734", 1, {0x41, 0x42, 0x43}},
                      ComCase{"Size736", 3, {0xB4, 0x09, 0xBA}},
                      ComCase{"LineEndAndEndOfFileBytes", 1000, {0x0A, 0x1A, 0x0A}},
                      ComCase{"EndOfFileByteFirst", 5000, {0x1A, 0x00, 0xFF}}),
    CaseName());

TEST_F(ComCureTest, OfTheHostsOwnBytesRestoresTheProgramExactly) {
    const Bytes host = samples::CleanProgram(4321);
    const std::string path = Write("sub/tool.com", samples::InfectedCom(host));
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path), host);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

// One byte short of the body, cutting 733 from 732 would give a negative length, so the file must
// stay as it is and the row keep its finding.
TEST_F(ComCureTest, TooSmallForTheBodyChangesNothing) {
    Bytes bytes = samples::InfectedCom({}, {1, 2, 3});
    bytes.pop_back();  // 732 bytes, the signature still inside
    const std::string path = Write("GAME.COM", bytes);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), "COM virus");

    Cure(row);

    EXPECT_EQ(ReadFile(path), bytes);
    ExpectNoOutcome(row, "COM virus");
}

}  // namespace
}  // namespace cure_testing
