/*
 * Checks that curing a parasitic infection gives back the original MZ program, header included.
 * Programs of chosen sizes are infected, scanned and cured, and the result is compared with the
 * program that went in. The sizes lie around the 512-byte page limits, where the header's page
 * counts change, and go down to a single byte.
 */
#include "bytes/little_endian.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

namespace cure_testing {
namespace {

// Four different values, so that a cure which swapped two of the header fields would be noticed.
constexpr samples::MzEntry kEntry{0x1234, 0x0056, 0x0FFE, 0x00A0};

// A program size and the page counts its header must hold: the remainder of n by 512, and n / 512
// rounded up. For 1000 that is 488 and 2; an exact multiple such as 1024 gives 0 and 2, with no
// further page.
struct PagesCase {
    std::size_t n;
    std::uint16_t lastPageBytes;
    std::uint16_t pages;
};

class ParasiticPages : public CureTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(ParasiticPages, RestoresTheProgramWithItsPageCounts) {
    const PagesCase& c = GetParam();
    const Bytes program = samples::MzProgram(c.n, kEntry);
    const Bytes infected = samples::InfectedMz(program, kEntry);
    // The infection must have changed the header, or the checks below would pass without any
    // restoring.
    ASSERT_NE(Bytes(infected.begin(), infected.begin() + 24),
              Bytes(program.begin(), program.begin() + 24));
    const std::string path = Write("SETUP.EXE", infected);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), "Parasitic");

    Cure(row);

    const Bytes cured = ReadFile(path);
    ASSERT_EQ(cured.size(), c.n);
    EXPECT_EQ(GetLe16(cured, 2), c.lastPageBytes);
    EXPECT_EQ(GetLe16(cured, 4), c.pages);
    EXPECT_EQ(GetLe16(cured, 14), kEntry.ss);
    EXPECT_EQ(GetLe16(cured, 16), kEntry.sp);
    EXPECT_EQ(GetLe16(cured, 20), kEntry.ip);
    EXPECT_EQ(GetLe16(cured, 22), kEntry.cs);
    // Covers the rest of the file; the checks above it tell which field is wrong.
    EXPECT_EQ(cured, program);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ParasiticPages,
                         ::testing::Values(PagesCase{511, 511, 1}, PagesCase{512, 0, 1},
                                           PagesCase{1000, 488, 2}, PagesCase{1024, 0, 2},
                                           PagesCase{1025, 1, 3}, PagesCase{70000, 368, 137}),
                         [](const auto& testInfo) {
                             return "N" + std::to_string(testInfo.param.n);
                         });

using ParasiticCure = CureTest;

TEST_F(ParasiticCure, SmallestRestoredSize) {
    Bytes infected = samples::InfectedMz({0x4D}, kEntry);
    ASSERT_EQ(infected.size(), 816u);
    const std::string path = Write("tiny.exe", infected);
    const RowRef row = ScannedRow(path);

    Cure(row);

    // One byte of program; the page counts written behind it extend the file to their end.
    const Bytes cured = ReadFile(path);
    // The two page counts take offsets 2 to 5, hence 6 bytes for a program of 1.
    ASSERT_EQ(cured.size(), 6u);
    EXPECT_EQ(cured[0], 0x4D);
    EXPECT_EQ(GetLe16(cured, 2), 1);
    EXPECT_EQ(GetLe16(cured, 4), 1);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

}  // namespace
}  // namespace cure_testing
