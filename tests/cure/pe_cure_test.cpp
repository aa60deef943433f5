#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>

#include "bytes/little_endian.h"
#include "platform/file_fault.h"
#include "samples/pe_samples.h"
#include "scan/program_texts.h"
#include "scan/scan_run.h"
#include "tests/cure/cure_fixture.h"
#include "tests/support/row_status.h"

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
    ASSERT_EQ(StatusOf(*row), "Windows 9x-virus");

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
// counters, and the user told why.
struct OutsideCase {
    const char* name;
    std::function<void(Bytes&, std::uint32_t lastRawData)> spoil;
    const char* why;

    friend void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }
};

class PeOutsidePrecondition : public CureTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(PeOutsidePrecondition, IsLeftUnchanged) {
    samples::PeSample sample = samples::InfectedPe();
    GetParam().spoil(sample.bytes, sample.lastRawData);
    const std::string path = Write("odd.exe", sample.bytes);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), "Windows 9x-virus");

    Cure(row);

    EXPECT_EQ(ReadFile(path), sample.bytes);
    ExpectNoOutcome(row, "Windows 9x-virus");
    EXPECT_EQ(Notices(), std::vector<std::string>{GetParam().why + (kTextCureCancelled + path)});
}

constexpr std::size_t kL = 128;           // the samples' e_lfanew
constexpr std::size_t kLastHeader = 496;  // kL + 248 + 40 * 3
constexpr auto kRawSize = static_cast<std::uint32_t>(samples::kPeRawSectionSize);

// What the cure writes into the headers of the default sample: N - 1, the last header cleared,
// I - V and E + 5 - d.
void PutCuredHeaders(Bytes& b) {
    PutLe16(b, kL + 6, 3);
    for (std::size_t i = 0; i < 40; ++i) {
        b[kLastHeader + i] = 0;
    }
    PutLe32(b, kL + 80, 0x6000 - 0x1000);
    PutLe32(b, kL + 40, 500 + 5 - 200);
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, PeOutsidePrecondition,
    ::testing::Values(
        OutsideCase{"NoMz", [](Bytes& b, std::uint32_t) { b[0] = 'Z'; }, kTextPeNotPe32},
        OutsideCase{"LfanewHighHalfSet", [](Bytes& b, std::uint32_t) { PutLe16(b, 62, 1); },
                    kTextPeNotPe32},
        OutsideCase{"LfanewPastTheFile", [](Bytes& b, std::uint32_t) { PutLe32(b, 60, 0xFFF0); },
                    kTextPeNotPe32},
        OutsideCase{"NoPeSignature", [](Bytes& b, std::uint32_t) { b[kL + 1] = 'X'; },
                    kTextPeNotPe32},
        OutsideCase{"Pe32PlusOptionalHeader",
                    [](Bytes& b, std::uint32_t) { PutLe16(b, kL + 20, 240); }, kTextPeNotPe32},
        OutsideCase{"NoSections", [](Bytes& b, std::uint32_t) { PutLe16(b, kL + 6, 0); },
                    kTextPeNotInfected},
        OutsideCase{"SectionTablePastTheFile",
                    [](Bytes& b, std::uint32_t) { PutLe16(b, kL + 6, 0xFFFF); }, kTextPeNotPe32},
        OutsideCase{"RawDataInsideTheHeaders",
                    [](Bytes& b, std::uint32_t) { PutLe32(b, kLastHeader + 20, 0x100); },
                    kTextPeNotInfected},
        OutsideCase{"RawDataInsideTheSectionTable",
                    [](Bytes& b, std::uint32_t) { PutLe32(b, kLastHeader + 20, 535); },
                    kTextPeNotInfected},
        OutsideCase{"DeltaPastTheFile",
                    [](Bytes& b, std::uint32_t) {
                        PutLe32(b, kLastHeader + 20, static_cast<std::uint32_t>(b.size() - 12));
                    },
                    kTextPeNotInfected},
        OutsideCase{"RawDataPastTheFile",
                    [](Bytes& b, std::uint32_t) { PutLe32(b, kLastHeader + 20, 0xFFFFFFF8); },
                    kTextPeNotInfected},
        OutsideCase{"ShorterThanAnMzHeader",
                    [](Bytes& b, std::uint32_t raw) {
                        // "MZ" and the start of the virus's raw data, signature included.
                        b.erase(b.begin(), b.begin() + raw);
                        b.resize(60);
                        b[0] = 'M';
                        b[1] = 'Z';
                    },
                    kTextPeNotPe32},
        // The last header names raw data that other sections' raw data reaches past; the
        // signature still lies behind its start, so only the other sections show that the cut
        // would take them too.
        OutsideCase{
            "LastRawDataIsTheFirstSections",
            [](Bytes& b, std::uint32_t raw) { PutLe32(b, kLastHeader + 20, raw - 3 * kRawSize); },
            kTextPeSectionsPastVirus},
        OutsideCase{"LastRawDataInsideAnotherSection",
                    [](Bytes& b, std::uint32_t raw) { PutLe32(b, kLastHeader + 20, raw - 0x100); },
                    kTextPeSectionsPastVirus},
        OutsideCase{"SignatureBeforeTheLastSection",
                    [](Bytes& b, std::uint32_t raw) {
                        // The last section moved behind the virus, into bytes stored after it.
                        b.resize(b.size() + kRawSize);
                        PutLe32(b, kLastHeader + 20, raw + kRawSize);
                    },
                    kTextPeNotInfected},
        // A cure cut short whose note was lost: the section before the virus's now stands
        // last, and cutting there would remove a clean section.
        OutsideCase{"VirusSectionDroppedWithoutNote",
                    [](Bytes& b, std::uint32_t) { PutCuredHeaders(b); }, kTextPeNoteMissing},
        OutsideCase{"SectionCountDroppedWithoutNote",
                    [](Bytes& b, std::uint32_t) { PutLe16(b, kL + 6, 3); }, kTextPeNotInfected}),
    CaseName());

TEST_F(PeCure, RawDataRightBehindTheSectionTableIsStillCured) {
    samples::PeSample sample = samples::InfectedPe({.sections = 1});
    // Move the virus's raw data up against the end of the section table (offset 416).
    constexpr std::uint32_t kTableEnd = kL + 248 + 40;
    const Bytes virus(sample.bytes.begin() + sample.lastRawData, sample.bytes.end());
    sample.bytes.resize(kTableEnd);
    sample.bytes.insert(sample.bytes.end(), virus.begin(), virus.end());
    PutLe32(sample.bytes, kL + 248 + 20, kTableEnd);
    const std::string path = Write("tight.exe", sample.bytes);
    const RowRef row = ScannedRow(path);

    Cure(row);

    EXPECT_EQ(ReadFile(path).size(), kTableEnd);
    ExpectOutcome(row, kStatusCured, 1, 0);
}

// The note that a cure appends before its first change, as the next cure must find it. Written
// here byte by byte: it is a format on disk, which a cure of a later build must still read, and
// the genuine cases below fail if the cure reads another.
struct NoteFields {
    std::uint32_t ntHeaders = kL;
    std::uint16_t sections = 4;
    std::uint32_t rawData = samples::InfectedPe().lastRawData;
    std::uint32_t virtualSize = 0x1000;
    std::uint32_t imageSize = 0x6000;
    std::uint32_t entryPoint = 500;
};

Bytes NoteBytes(const NoteFields& fields) {
    Bytes note = {'T', 'a', 'l', 'm', 'P', 'E', 0x01, 0x1A};
    note.resize(34);
    PutLe32(note, 8, fields.ntHeaders);
    PutLe16(note, 12, fields.sections);
    PutLe32(note, 14, fields.rawData);
    PutLe32(note, 18, fields.virtualSize);
    PutLe32(note, 22, fields.imageSize);
    PutLe32(note, 26, fields.entryPoint);
    std::uint32_t check = 2166136261u;  // FNV-1a of the values
    for (std::size_t i = 8; i < 30; ++i) {
        check = (check ^ note[i]) * 16777619u;
    }
    PutLe32(note, 30, check);
    return note;
}

// A note at the end of the default sample, its headers untouched or as the cure writes them: a
// note that agrees with them has the cure finish; one that does not, even with a right check,
// leaves the file alone.
struct NoteCase {
    const char* name;
    bool headersCured;
    std::function<void(NoteFields&)> forge;  // null for the note that the cure writes

    friend void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }
};

class PeNoteAtTheEnd : public CureTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(PeNoteAtTheEnd, IsUsedOnlyWhenItAgreesWithTheHeaders) {
    const samples::PeSample sample = samples::InfectedPe();
    Bytes cured(sample.bytes.begin(), sample.bytes.begin() + sample.lastRawData);
    PutCuredHeaders(cured);
    Bytes file = sample.bytes;
    if (GetParam().headersCured) {
        PutCuredHeaders(file);
    }
    NoteFields note;
    if (GetParam().forge) {
        GetParam().forge(note);
    }
    const Bytes noteBytes = NoteBytes(note);
    file.insert(file.end(), noteBytes.begin(), noteBytes.end());
    const std::string path = Write("noted.exe", file);
    const RowRef row = ScannedRow(path);
    ASSERT_EQ(StatusOf(*row), "Windows 9x-virus");

    Cure(row);

    if (!GetParam().forge) {
        EXPECT_EQ(ReadFile(path), cured);
        ExpectOutcome(row, kStatusCured, 1, 0);
        return;
    }
    EXPECT_EQ(ReadFile(path), file);
    ExpectNoOutcome(row, "Windows 9x-virus");
    EXPECT_EQ(Notices(),
              std::vector<std::string>{kTextPeNoteDisagrees + (kTextCureCancelled + path)});
}

INSTANTIATE_TEST_SUITE_P(
    Notes, PeNoteAtTheEnd,
    ::testing::Values(
        NoteCase{"WrittenBeforeAnyChange", false, nullptr},
        NoteCase{"WrittenBeforeTheChangesMade", true, nullptr},
        NoteCase{"RawDataInAnEarlierSection", false, [](NoteFields& n) { n.rawData -= kRawSize; }},
        NoteCase{"RawDataInAnEarlierSectionOfCuredHeaders", true,
                 [](NoteFields& n) { n.rawData -= kRawSize; }},
        NoteCase{"RawDataInsideTheVirus", true, [](NoteFields& n) { n.rawData += 16; }},
        NoteCase{"OneSectionMore", false, [](NoteFields& n) { ++n.sections; }},
        NoteCase{"OneSectionLess", true, [](NoteFields& n) { --n.sections; }},
        NoteCase{"NoSections", true, [](NoteFields& n) { n.sections = 0; }},
        NoteCase{"OtherVirtualSize", false, [](NoteFields& n) { n.virtualSize = 0x2000; }},
        NoteCase{"OtherImageSize", true, [](NoteFields& n) { n.imageSize = 0x7000; }},
        NoteCase{"OtherEntryPoint", false, [](NoteFields& n) { n.entryPoint = 600; }},
        NoteCase{"OtherEntryPointOfCuredHeaders", true, [](NoteFields& n) { n.entryPoint = 600; }},
        NoteCase{"OtherNtHeaders", true, [](NoteFields& n) { n.ntHeaders = 0x100; }}),
    CaseName());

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

// Whichever read fails, from the check of the file to the cure's own, nothing is written, and
// the notice gives the system's reason. Past the last read the cure goes through.
TEST_F(PeCure, FailedReadBeforeTheFirstWriteChangesNothing) {
    const samples::PeSample sample = samples::InfectedPe();
    int nth = 1;
    for (; nth <= 32; ++nth) {
        const std::string path = Write("unread" + std::to_string(nth) + ".exe", sample.bytes);
        const RowRef row = ScannedRow(path);
        const std::size_t before = Notices().size();
        platform::SetFileFaultForTesting(FailNth(platform::FileOp::Read, nth));

        Cure(row);

        platform::SetFileFaultForTesting(nullptr);
        if (StatusOf(*row) == kStatusCured) {
            break;
        }
        EXPECT_EQ(ReadFile(path), sample.bytes) << nth;
        EXPECT_EQ(StatusOf(*row), "Windows 9x-virus") << nth;
        ASSERT_EQ(Notices().size(), before + 1) << nth;
        const std::string tail = std::string(": ") + std::strerror(EIO) + kTextCureCancelled + path;
        const std::string notice = Notices().back();
        EXPECT_EQ(notice.substr(notice.size() - std::min(notice.size(), tail.size())), tail)
            << notice;
    }
    EXPECT_GT(nth, 3);
    EXPECT_LE(nth, 32);
}

}  // namespace
}  // namespace cure_testing
