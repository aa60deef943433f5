#include "cure/pe_cure.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "bytes/little_endian.h"
#include "cure/in_place_patch.h"
#include "platform/file_ops.h"

namespace {

constexpr std::int64_t kLfanewAt = 60;
constexpr std::uint32_t kLfanewLimit = 65536;
constexpr std::int64_t kSectionCountAt = 6;    // from the NT headers' start
constexpr std::int64_t kOptionalSizeAt = 20;   // SizeOfOptionalHeader
constexpr std::int64_t kEntryPointAt = 40;     // AddressOfEntryPoint
constexpr std::int64_t kImageSizeAt = 80;      // SizeOfImage
constexpr std::int64_t kSectionTableAt = 248;  // signature, file header, PE32 optional header
constexpr std::uint16_t kPe32OptionalSize = 224;
constexpr std::int64_t kSectionHeaderSize = 40;
constexpr std::int64_t kVirtualSizeAt = 8;  // in a section header
constexpr std::int64_t kRawDataAt = 20;     // PointerToRawData, in a section header
constexpr std::int64_t kDeltaAt = 9;        // in the virus section's raw data

// The header values that the cure changes, as they were before it began, appended to the file
// before its first change. The changes are computed from them, so a cure cut short after a
// change is finished exactly by the next one, which finds them here; the cut removes the note
// with the virus. Layout: magic, e_lfanew, N, P, V, SizeOfImage, AddressOfEntryPoint, check.
constexpr std::array<std::uint8_t, 8> kNoteMagic = {'T', 'a', 'l', 'm', 'P', 'E', 0x01, 0x1A};
constexpr std::size_t kNoteSize = 34;
constexpr std::size_t kNoteFields = 8;
constexpr std::size_t kNoteCheck = 30;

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

// The note at the end of the file, when a cure of this file was cut short.
std::optional<PeLayout> ReadNote(int fd, std::int64_t size, std::uint32_t ntHeaders) {
    std::array<std::uint8_t, kNoteSize> note{};
    if (size < static_cast<std::int64_t>(kNoteSize) ||
        !platform::ReadAt(fd, note, size - static_cast<std::int64_t>(kNoteSize)) ||
        std::memcmp(note.data(), kNoteMagic.data(), kNoteMagic.size()) != 0 ||
        GetLe32(note, kNoteCheck) !=
            NoteCheck(std::span(note).subspan(kNoteFields, kNoteCheck - kNoteFields)) ||
        GetLe32(note, 8) != ntHeaders) {
        return std::nullopt;
    }
    PeLayout pe;
    pe.ntHeaders = ntHeaders;
    pe.sections = GetLe16(note, 12);
    pe.rawData = GetLe32(note, 14);
    pe.virtualSize = GetLe32(note, 18);
    pe.imageSize = GetLe32(note, 22);
    pe.entryPoint = GetLe32(note, 26);
    pe.noted = true;
    return pe;
}

std::optional<std::uint32_t> ReadLe32(int fd, std::int64_t at) {
    std::array<std::uint8_t, 4> bytes{};
    if (!platform::ReadAt(fd, bytes, at)) {
        return std::nullopt;
    }
    return GetLe32(bytes, 0);
}

// The values from the headers of a file that no cure has changed yet.
std::optional<PeLayout> ReadHeaders(int fd, std::uint32_t ntHeaders, std::uint16_t sections) {
    PeLayout pe;
    pe.ntHeaders = ntHeaders;
    pe.sections = sections;
    std::array<std::uint8_t, kSectionHeaderSize> last{};
    const auto imageSize = ReadLe32(fd, ntHeaders + kImageSizeAt);
    const auto entryPoint = ReadLe32(fd, ntHeaders + kEntryPointAt);
    if (sections == 0 || !imageSize || !entryPoint ||
        !platform::ReadAt(fd, last,
                          ntHeaders + kSectionTableAt + kSectionHeaderSize * (sections - 1))) {
        return std::nullopt;
    }
    pe.rawData = GetLe32(last, kRawDataAt);
    pe.virtualSize = GetLe32(last, kVirtualSizeAt);
    pe.imageSize = *imageSize;
    pe.entryPoint = *entryPoint;
    return pe;
}

// The layout, when the file is a PE32 program that every position of the cure fits in;
// otherwise the cure would read and write wherever the bytes at offset 60 happen to point.
std::optional<PeLayout> ReadLayout(int fd, std::int64_t size) {
    std::array<std::uint8_t, 64> dos{};
    if (!platform::ReadAt(fd, dos, 0) || dos[0] != 'M' || dos[1] != 'Z') {
        return std::nullopt;
    }
    const std::uint32_t lfanew = GetLe32(dos, kLfanewAt);
    std::array<std::uint8_t, 24> nt{};  // signature and file header
    if (lfanew >= kLfanewLimit || !platform::ReadAt(fd, nt, lfanew) ||
        std::memcmp(nt.data(), "PE\0\0", 4) != 0 ||
        GetLe16(nt, kOptionalSizeAt) != kPe32OptionalSize) {
        return std::nullopt;
    }
    const std::uint16_t sections = GetLe16(nt, kSectionCountAt);
    std::optional<PeLayout> pe = ReadNote(fd, size, lfanew);
    // A note holds only while the headers are as it left them: unchanged, or changed by it.
    if (pe && sections != pe->sections && sections != pe->sections - 1) {
        return std::nullopt;
    }
    if (!pe) {
        pe = ReadHeaders(fd, lfanew, sections);
    }
    const std::int64_t bodyEnd =
        pe && pe->noted ? size - static_cast<std::int64_t>(kNoteSize) : size;
    if (!pe || pe->sections == 0 ||
        pe->rawData < pe->ntHeaders + kSectionTableAt + kSectionHeaderSize * pe->sections ||
        pe->rawData + kDeltaAt + 4 > bodyEnd) {
        return std::nullopt;
    }
    const auto delta = ReadLe32(fd, pe->rawData + kDeltaAt);
    if (!delta) {
        return std::nullopt;
    }
    pe->delta = *delta;
    return pe;
}

}  // namespace

void CureWin9xVirus(ScanRun& scan, const CureTarget& target, const RowRef& row) {
    if (!target.IsOpen()) {
        return;
    }
    const std::optional<PeLayout> pe = ReadLayout(target.Fd(), target.Size());
    // The section cut off must be the virus: its signature begins in it.
    if (!pe || !target.HoldsVirusIn(5, pe->rawData, target.Size())) {
        return;
    }
    InPlacePatch patch(target, pe->rawData);
    if (!pe->noted) {
        patch.Note(target.Size(), MakeNote(*pe));
    }
    std::array<std::uint8_t, 2> count{};
    PutLe16(count, 0, static_cast<std::uint16_t>(pe->sections - 1));
    std::array<std::uint8_t, 4> imageSize{};
    PutLe32(imageSize, 0, pe->imageSize - pe->virtualSize);
    std::array<std::uint8_t, 4> entryPoint{};
    PutLe32(entryPoint, 0, pe->entryPoint + 5u - pe->delta);
    patch.Put(pe->ntHeaders + kSectionCountAt, count);
    patch.Put(pe->ntHeaders + kSectionTableAt + kSectionHeaderSize * (pe->sections - 1),
              std::array<std::uint8_t, kSectionHeaderSize>{});
    patch.Put(pe->ntHeaders + kImageSizeAt, imageSize);
    patch.Put(pe->ntHeaders + kEntryPointAt, entryPoint);
    patch.Finish(scan, row);
}
