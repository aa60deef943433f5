#include <functional>

#include "bytes/little_endian.h"
#include "platform/file_fault.h"
#include "samples/pe_samples.h"
#include "scan/program_texts.h"
#include "scan/scan_run.h"
#include "tests/cure/cure_fixture.h"

namespace cure_testing {
namespace {

using PeCure = CureTest;

TEST_F(PeCure, FourSectionsAt128) {
    const samples::PeSample sample = samples::InfectedPe({.ntHeaders = 128,
                                                          .sections = 4,
                                                          .entryPoint = 500,
                                                          .delta = 200,
                                                          .imageSize = 0x6000,
                                                          .virusSize = 0x1000});
    const Bytes& infected = sample.bytes;
    ASSERT_EQ(GetLe16(infected, 134), 4);
    ASSERT_EQ(GetLe32(infected, 516), sample.lastRawData);
    ASSERT_EQ(GetLe32(infected, 504), 0x1000u);
    const std::string path = Write("viewer.exe", infected);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(row->status, "Windows 9x-virus");

    Cure(row);

    const Bytes cured = ReadFile(path);
    ASSERT_EQ(cured.size(), sample.lastRawData);
    Bytes expected(infected.begin(), infected.begin() + sample.lastRawData);
    PutLe16(expected, 134, 3);
    std::fill(expected.begin() + 496, expected.begin() + 536, 0);
    PutLe32(expected, 208, 0x5000);
    PutLe32(expected, 168, 305);
    EXPECT_EQ(cured, expected);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

TEST_F(PeCure, OneSection) {
    const samples::PeSample sample = samples::InfectedPe({.ntHeaders = 0xE8, .sections = 1});
    const std::string path = Write("one.exe", sample.bytes);
    const RowRef row = ScannedRow(path);

    Cure(row);

    const Bytes cured = ReadFile(path);
    ASSERT_EQ(cured.size(), sample.lastRawData);
    EXPECT_EQ(GetLe16(cured, 0xE8 + 6), 0);
    EXPECT_EQ(Bytes(cured.begin() + 0xE8 + 248, cured.begin() + 0xE8 + 288), Bytes(40, 0));
    ExpectOutcome(row, kStatusCured, 1, 0);
}

TEST_F(PeCure, EntryPointAndImageSizeWrapAround) {
    const samples::PeSample sample = samples::InfectedPe(
        {.entryPoint = 500, .delta = 1000, .imageSize = 0x800, .virusSize = 0x1000});
    const std::string path = Write("wrap.exe", sample.bytes);
    const RowRef row = ScannedRow(path);

    Cure(row);

    const Bytes cured = ReadFile(path);
    EXPECT_EQ(GetLe32(cured, 128 + 40), 0xFFFFFE11u);  // 500 + 5 - 1000
    EXPECT_EQ(GetLe32(cured, 128 + 80), 0xFFFFF800u);  // 0x800 - 0x1000
    ExpectOutcome(row, kStatusCured, 1, 0);
}

TEST_F(PeCure, BytesBehindTheLastSectionAreCutWithIt) {
    const samples::PeSample sample = samples::InfectedPe({.trailing = 3000});
    const std::string path = Write("long.exe", sample.bytes);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path).size(), sample.lastRawData);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

// Programs that the cure's positions do not fit: left byte for byte, with the row and the
// counters.
struct OutsideCase {
    const char* name;
    std::function<void(Bytes&, std::uint32_t lastRawData)> spoil;
};

class PeOutsidePrecondition : public CureTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(PeOutsidePrecondition, IsLeftUnchanged) {
    samples::PeSample sample = samples::InfectedPe();
    GetParam().spoil(sample.bytes, sample.lastRawData);
    const std::string path = Write("odd.exe", sample.bytes);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(row->status, "Windows 9x-virus");

    Cure(row);

    EXPECT_EQ(ReadFile(path), sample.bytes);
    ExpectNoOutcome(row, "Windows 9x-virus");
}

constexpr std::size_t kL = 128;           // the samples' e_lfanew
constexpr std::size_t kLastHeader = 496;  // kL + 248 + 40 * 3

INSTANTIATE_TEST_SUITE_P(
    Spoilt, PeOutsidePrecondition,
    ::testing::Values(
        OutsideCase{"NoMz", [](Bytes& b, std::uint32_t) { b[0] = 'Z'; }},
        OutsideCase{"LfanewHighHalfSet", [](Bytes& b, std::uint32_t) { PutLe16(b, 62, 1); }},
        OutsideCase{"LfanewPastTheFile", [](Bytes& b, std::uint32_t) { PutLe32(b, 60, 0xFFF0); }},
        OutsideCase{"NoPeSignature", [](Bytes& b, std::uint32_t) { b[kL + 1] = 'X'; }},
        OutsideCase{"Pe32PlusOptionalHeader",
                    [](Bytes& b, std::uint32_t) { PutLe16(b, kL + 20, 240); }},
        OutsideCase{"NoSections", [](Bytes& b, std::uint32_t) { PutLe16(b, kL + 6, 0); }},
        OutsideCase{"SectionTablePastTheFile",
                    [](Bytes& b, std::uint32_t) { PutLe16(b, kL + 6, 0xFFFF); }},
        OutsideCase{"RawDataInsideTheHeaders",
                    [](Bytes& b, std::uint32_t) { PutLe32(b, kLastHeader + 20, 0x100); }},
        OutsideCase{"RawDataInsideTheSectionTable",
                    [](Bytes& b, std::uint32_t) { PutLe32(b, kLastHeader + 20, 535); }},
        OutsideCase{"DeltaPastTheFile",
                    [](Bytes& b, std::uint32_t) {
                        PutLe32(b, kLastHeader + 20, static_cast<std::uint32_t>(b.size() - 12));
                    }},
        OutsideCase{"RawDataPastTheFile",
                    [](Bytes& b, std::uint32_t) { PutLe32(b, kLastHeader + 20, 0xFFFFFFF8); }},
        OutsideCase{"ShorterThanAnMzHeader",
                    [](Bytes& b, std::uint32_t raw) {
                        // "MZ" and the start of the virus's raw data, signature included.
                        b.erase(b.begin(), b.begin() + raw);
                        b.resize(60);
                        b[0] = 'M';
                        b[1] = 'Z';
                    }}),
    CaseName());

TEST_F(PeCure, RawDataRightBehindTheSectionTableIsStillCured) {
    samples::PeSample sample = samples::InfectedPe();
    // Move the virus's raw data up against the end of the section table (offset 536).
    const Bytes virus(sample.bytes.begin() + sample.lastRawData, sample.bytes.end());
    sample.bytes.resize(536);
    sample.bytes.insert(sample.bytes.end(), virus.begin(), virus.end());
    PutLe32(sample.bytes, kLastHeader + 20, 536);
    const std::string path = Write("tight.exe", sample.bytes);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path).size(), 536u);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

TEST_F(PeCure, FileThatCannotBeOpenedForWritingIsLeftAlone) {
    const samples::PeSample sample = samples::InfectedPe();
    const std::string path = Write("locked.exe", sample.bytes);
    const RowRef row = ScannedRow(path);
    platform::SetFileFaultForTesting(FailNth(platform::FileOp::OpenWrite));

    Cure(row);
    EXPECT_EQ(ReadFile(path), sample.bytes);
    ExpectNoOutcome(row, "Windows 9x-virus");

    // A later request tries again.
    platform::SetFileFaultForTesting(nullptr);
    Cure(row);
    EXPECT_EQ(ReadFile(path).size(), sample.lastRawData);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

TEST_F(PeCure, FailedReadBeforeTheFirstWriteChangesNothing) {
    const samples::PeSample sample = samples::InfectedPe();
    for (int nth = 1; nth <= 3; ++nth) {
        const std::string path = Write("unread.exe", sample.bytes);
        const RowRef row = ScannedRow(path);
        platform::SetFileFaultForTesting(FailNth(platform::FileOp::Read, nth));

        Cure(row);

        EXPECT_EQ(ReadFile(path), sample.bytes) << nth;
        EXPECT_EQ(row->status, "Windows 9x-virus") << nth;
    }
}

}  // namespace
}  // namespace cure_testing
