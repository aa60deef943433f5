#include "cure/pe_cure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "bytes/little_endian.h"
#include "cure/cure_endings.h"
#include "cure/in_place_patch.h"
#include "platform/file_ops.h"
#include "scan/program_texts.h"

namespace {

constexpr std::size_t kLfanewAt = 60;
constexpr std::uint32_t kLfanewLimit = 65536;
constexpr std::size_t kSectionCountAt = 6;    // from the NT headers' start
constexpr std::size_t kOptionalSizeAt = 20;   // SizeOfOptionalHeader
constexpr std::size_t kEntryPointAt = 40;     // AddressOfEntryPoint
constexpr std::size_t kImageSizeAt = 80;      // SizeOfImage
constexpr std::size_t kSectionTableAt = 248;  // signature, file header, PE32 optional header
constexpr std::uint16_t kPe32OptionalSize = 224;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kVirtualSizeAt = 8;  // in a section header
constexpr std::size_t kRawSizeAt = 16;     // SizeOfRawData, in a section header
constexpr std::size_t kRawDataAt = 20;     // PointerToRawData, in a section header
constexpr std::int64_t kDeltaAt = 9;       // in the virus section's raw data
constexpr int kVirus = 5;

// The header values that the cure changes, as they were before it began, appended to the file
// before its first change. The changes are computed from them, so a cure cut short after a
// change is finished exactly by the next one, which finds them here; the cut removes the note
// with the virus. Layout: magic, e_lfanew, N, P, V, SizeOfImage, AddressOfEntryPoint, check.
constexpr std::array<std::uint8_t, 8> kNoteMagic = {'T', 'a', 'l', 'm', 'P', 'E', 0x01, 0x1A};
constexpr std::size_t kNoteSize = 34;
constexpr std::size_t kNoteFields = 8;
constexpr std::size_t kNoteCheck = 30;

// Why the cure leaves a file alone: a text for the user and, for a read that failed, the
// system's reason.
struct Refusal {
    const char* why;
    int error = 0;
};
// The outcome of a check: nothing when the file passed it.
using Check = std::optional<Refusal>;

// The values the cure works from: L, N, the last section's P and V, I and E before the cure,
// and d.
struct PeLayout {
    std::uint32_t ntHeaders = 0;
    std::uint16_t sections = 0;
    std::uint32_t rawData = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t entryPoint = 0;
    std::uint32_t delta = 0;
    bool noted = false;  // a cure cut short left its note
};

// SizeOfImage and AddressOfEntryPoint as the cure writes them.
std::uint32_t CuredImageSize(const PeLayout& pe) {
    return pe.imageSize - pe.virtualSize;
}
std::uint32_t CuredEntryPoint(const PeLayout& pe) {
    return pe.entryPoint + 5u - pe.delta;
}

// Where `offset` from the start of the NT headers lies in the file.
std::int64_t InNtHeaders(std::uint32_t ntHeaders, std::size_t offset) {
    return static_cast<std::int64_t>(ntHeaders + offset);
}
std::size_t SectionHeaderAt(std::size_t section) {
    return kSectionTableAt + kSectionHeaderSize * section;
}

bool AllZero(std::span<const std::uint8_t> bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t byte) { return byte == 0; });
}

// Reads all of `out` at `at`; a file that ends before that does not fit the cure, for
// `whyShort`.
Check Read(int fd, std::span<std::uint8_t> out, std::int64_t at, const char* whyShort) {
    const std::optional<std::size_t> got = platform::ReadUpTo(fd, out, at);
    if (!got) {
        return Refusal{kTextPeUnreadable, errno};
    }
    if (*got < out.size()) {
        return Refusal{whyShort};
    }
    return std::nullopt;
}

std::uint32_t NoteCheck(std::span<const std::uint8_t> fields) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const std::uint8_t byte : fields) {
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

std::array<std::uint8_t, kNoteSize> MakeNote(const PeLayout& pe) {
    std::array<std::uint8_t, kNoteSize> note{};
    std::memcpy(note.data(), kNoteMagic.data(), kNoteMagic.size());
    PutLe32(note, 8, pe.ntHeaders);
    PutLe16(note, 12, pe.sections);
    PutLe32(note, 14, pe.rawData);
    PutLe32(note, 18, pe.virtualSize);
    PutLe32(note, 22, pe.imageSize);
    PutLe32(note, 26, pe.entryPoint);
    PutLe32(note, kNoteCheck,
            NoteCheck(std::span(note).subspan(kNoteFields, kNoteCheck - kNoteFields)));
    return note;
}

enum class NoteState { Absent, Damaged, Whole };

struct Note {
    NoteState state = NoteState::Absent;
    PeLayout values;
};

// The note at the end of the file, when a cure of this file was cut short. A note that lost a
// bit is damaged, never taken for none: a bit of its values or check fails the check, and a
// bit of its magic leaves the check holding.
Check ReadNote(int fd, std::int64_t size, Note& note) {
    constexpr auto kSize = static_cast<std::int64_t>(kNoteSize);
    std::array<std::uint8_t, kNoteSize> bytes{};
    if (size < kSize) {
        return std::nullopt;
    }
    if (Check refused = Read(fd, bytes, size - kSize, kTextFileChanged)) {
        return refused;
    }
    const bool marked = std::memcmp(bytes.data(), kNoteMagic.data(), kNoteMagic.size()) == 0;
    const bool checked = GetLe32(bytes, kNoteCheck) ==
                         NoteCheck(std::span(bytes).subspan(kNoteFields, kNoteCheck - kNoteFields));
    if (!marked && !checked) {
        return std::nullopt;
    }
    note.state = marked && checked ? NoteState::Whole : NoteState::Damaged;
    note.values.ntHeaders = GetLe32(bytes, 8);
    note.values.sections = GetLe16(bytes, 12);
    note.values.rawData = GetLe32(bytes, 14);
    note.values.virtualSize = GetLe32(bytes, 18);
    note.values.imageSize = GetLe32(bytes, 22);
    note.values.entryPoint = GetLe32(bytes, 26);
    note.values.noted = true;
    return std::nullopt;
}

// The NT headers as they stand in the file.
struct NtHeaders {
    std::uint32_t at = 0;  // e_lfanew
    std::uint16_t sections = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t entryPoint = 0;
};

// The NT headers of a PE32 program that every position of the cure fits in; otherwise the cure
// would read and write wherever the bytes at offset 60 happen to point.
Check ReadNtHeaders(int fd, NtHeaders& nt) {
    std::array<std::uint8_t, 64> dos{};
    if (Check refused = Read(fd, dos, 0, kTextPeNotPe32)) {
        return refused;
    }
    nt.at = GetLe32(dos, kLfanewAt);
    if (dos[0] != 'M' || dos[1] != 'Z' || nt.at >= kLfanewLimit) {
        return Refusal{kTextPeNotPe32};
    }
    std::array<std::uint8_t, kSectionTableAt> headers{};
    if (Check refused = Read(fd, headers, nt.at, kTextPeNotPe32)) {
        return refused;
    }
    if (std::memcmp(headers.data(), "PE\0\0", 4) != 0 ||
        GetLe16(headers, kOptionalSizeAt) != kPe32OptionalSize) {
        return Refusal{kTextPeNotPe32};
    }
    nt.sections = GetLe16(headers, kSectionCountAt);
    nt.imageSize = GetLe32(headers, kImageSizeAt);
    nt.entryPoint = GetLe32(headers, kEntryPointAt);
    return std::nullopt;
}

// The first `count` headers of the section table.
Check ReadSectionTable(int fd, const NtHeaders& nt, std::size_t count,
                       std::vector<std::uint8_t>& table, const char* whyShort) {
    table.assign(kSectionHeaderSize * count, 0);
    return Read(fd, table, InNtHeaders(nt.at, kSectionTableAt), whyShort);
}

// Whether P lies behind the section table, which the cure writes.
bool BehindTheTable(const PeLayout& pe) {
    return pe.rawData >= InNtHeaders(pe.ntHeaders, SectionHeaderAt(pe.sections));
}

// Whether no other section's raw data reaches past P, so that the cut there takes the last
// section and nothing else that the table describes. `others` are the headers before the last.
bool RawDataLiesLast(const PeLayout& pe, std::span<const std::uint8_t> others) {
    for (std::size_t at = 0; at < others.size(); at += kSectionHeaderSize) {
        const std::uint32_t rawSize = GetLe32(others, at + kRawSizeAt);
        if (rawSize != 0 &&
            std::uint64_t{GetLe32(others, at + kRawDataAt)} + rawSize > pe.rawData) {
            return false;
        }
    }
    return true;
}

// d, 9 bytes into the virus's raw data, which must hold it before `bodyEnd`.
Check ReadDelta(int fd, std::int64_t bodyEnd, PeLayout& pe, const char* whyOutside) {
    const std::int64_t at = pe.rawData + kDeltaAt;
    std::array<std::uint8_t, 4> delta{};
    if (at + static_cast<std::int64_t>(delta.size()) > bodyEnd) {
        return Refusal{whyOutside};
    }
    if (Check refused = Read(fd, delta, at, kTextFileChanged)) {
        return refused;
    }
    pe.delta = GetLe32(delta, 0);
    return std::nullopt;
}

// The values from headers that no cure has changed. The last section must be the virus: its
// raw data the last in the file, and the signature in it.
Check FromHeaders(const CureTarget& target, const NtHeaders& nt, PeLayout& pe) {
    if (nt.sections == 0) {
        return Refusal{kTextPeNotInfected};
    }
    std::vector<std::uint8_t> table;
    if (Check refused = ReadSectionTable(target.Fd(), nt, nt.sections, table, kTextPeNotPe32)) {
        return refused;
    }
    const auto last = std::span<const std::uint8_t>(table).last(kSectionHeaderSize);
    pe = {.ntHeaders = nt.at,
          .sections = nt.sections,
          .rawData = GetLe32(last, kRawDataAt),
          .virtualSize = GetLe32(last, kVirtualSizeAt),
          .imageSize = nt.imageSize,
          .entryPoint = nt.entryPoint};
    if (!BehindTheTable(pe)) {
        return Refusal{kTextPeNotInfected};
    }
    if (!RawDataLiesLast(pe, std::span(table).first(table.size() - kSectionHeaderSize))) {
        return Refusal{kTextPeSectionsPastVirus};
    }
    if (Check refused = ReadDelta(target.Fd(), target.Size(), pe, kTextPeNotInfected)) {
        return refused;
    }
    const std::int64_t rawEnd = std::int64_t{pe.rawData} + GetLe32(last, kRawSizeAt);
    if (target.HoldsVirusIn(kVirus, pe.rawData, rawEnd)) {
        return std::nullopt;
    }
    // The virus past the raw data of every section listed, and a free slot behind them: a cure
    // cut short after it dropped the virus's section, whose note alone could tell the rest.
    std::array<std::uint8_t, kSectionHeaderSize> behind{};
    if (target.HoldsVirusIn(kVirus, rawEnd, target.Size()) &&
        platform::ReadAt(target.Fd(), behind, InNtHeaders(nt.at, SectionHeaderAt(nt.sections))) &&
        AllZero(behind)) {
        return Refusal{kTextPeNoteMissing};
    }
    return Refusal{kTextPeNotInfected};
}

// The values from the note of a cure cut short, when the file is as that cure left it: each
// value that it writes stands as it was or as the cure writes it (a crash may leave any of its
// writes on disk, in any order before they are synced), and the virus is where it was.
Check FromNote(const CureTarget& target, const NtHeaders& nt, const PeLayout& noted, PeLayout& pe) {
    constexpr Refusal kDisagrees{kTextPeNoteDisagrees};
    const std::uint16_t count = noted.sections;
    if (noted.ntHeaders != nt.at || count == 0 ||
        (nt.sections != count && nt.sections != count - 1)) {
        return kDisagrees;
    }
    std::vector<std::uint8_t> table;
    if (Check refused = ReadSectionTable(target.Fd(), nt, count, table, kTextPeNoteDisagrees)) {
        return refused;
    }
    const auto last = std::span<const std::uint8_t>(table).last(kSectionHeaderSize);
    const bool lastKept = GetLe32(last, kRawDataAt) == noted.rawData &&
                          GetLe32(last, kVirtualSizeAt) == noted.virtualSize;
    pe = noted;
    if (!(lastKept || AllZero(last)) || !BehindTheTable(pe) ||
        !RawDataLiesLast(pe, std::span(table).first(table.size() - kSectionHeaderSize))) {
        return kDisagrees;
    }
    const std::int64_t bodyEnd = target.Size() - static_cast<std::int64_t>(kNoteSize);
    if (Check refused = ReadDelta(target.Fd(), bodyEnd, pe, kTextPeNoteDisagrees)) {
        return refused;
    }
    if ((nt.imageSize != pe.imageSize && nt.imageSize != CuredImageSize(pe)) ||
        (nt.entryPoint != pe.entryPoint && nt.entryPoint != CuredEntryPoint(pe)) ||
        !target.HoldsVirusIn(kVirus, pe.rawData, bodyEnd)) {
        return kDisagrees;
    }
    return std::nullopt;
}

// The values the cure works from, or why it leaves the file alone. A note is used only while
// the headers agree with it, and a damaged one never: taken for none, it would have the cure
// drop the last clean section of a file whose virus section is gone from the table already.
Check ReadLayout(const CureTarget& target, PeLayout& pe) {
    NtHeaders nt;
    Note note;
    if (Check refused = ReadNtHeaders(target.Fd(), nt)) {
        return refused;
    }
    if (Check refused = ReadNote(target.Fd(), target.Size(), note)) {
        return refused;
    }
    if (note.state == NoteState::Damaged) {
        return Refusal{kTextPeNoteDamaged};
    }
    return note.state == NoteState::Whole ? FromNote(target, nt, note.values, pe)
                                          : FromHeaders(target, nt, pe);
}

}  // namespace

void CureWin9xVirus(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    PeLayout pe;
    if (const Check refused = ReadLayout(target, pe)) {
        ReportLeftAlone(scan, row, refused->why, refused->error);
        return;
    }
    InPlacePatch patch(target, pe.rawData);
    if (!pe.noted) {
        patch.Note(target.Size(), MakeNote(pe));
    }
    std::array<std::uint8_t, 2> count{};
    PutLe16(count, 0, static_cast<std::uint16_t>(pe.sections - 1));
    std::array<std::uint8_t, 4> imageSize{};
    PutLe32(imageSize, 0, CuredImageSize(pe));
    std::array<std::uint8_t, 4> entryPoint{};
    PutLe32(entryPoint, 0, CuredEntryPoint(pe));
    patch.Put(InNtHeaders(pe.ntHeaders, kSectionCountAt), count);
    patch.Put(InNtHeaders(pe.ntHeaders, SectionHeaderAt(pe.sections - 1u)),
              std::array<std::uint8_t, kSectionHeaderSize>{});
    patch.Put(InNtHeaders(pe.ntHeaders, kImageSizeAt), imageSize);
    patch.Put(InNtHeaders(pe.ntHeaders, kEntryPointAt), entryPoint);
    patch.Finish(scan, row);
}
