#include "cure/pe_cure.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "cure/cure_endings.h"
#include "cure/little_endian.h"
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

// Where the cure reads and writes: L, N, and the last section's P and V.
struct PeLayout {
    std::int64_t ntHeaders = 0;
    std::uint16_t sections = 0;
    std::uint32_t rawData = 0;
    std::uint32_t virtualSize = 0;
};

std::optional<std::uint32_t> ReadLe32(int fd, std::int64_t at) {
    std::array<std::uint8_t, 4> bytes{};
    if (!platform::ReadAt(fd, bytes, at)) {
        return std::nullopt;
    }
    return GetLe32(bytes, 0);
}

bool WriteLe32(int fd, std::int64_t at, std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes{};
    PutLe32(bytes, 0, value);
    return platform::WriteAt(fd, bytes, at);
}

// The layout, when the file is a PE32 program that every position of the cure fits in;
// otherwise the cure would read and write wherever the bytes at offset 60 happen to point.
std::optional<PeLayout> ReadLayout(int fd) {
    const auto status = platform::StatusOf(fd);
    std::array<std::uint8_t, 64> dos{};
    if (!status || !platform::ReadAt(fd, dos, 0) || dos[0] != 'M' || dos[1] != 'Z') {
        return std::nullopt;
    }
    const std::uint32_t lfanew = GetLe32(dos, kLfanewAt);
    std::array<std::uint8_t, 24> nt{};  // signature and file header
    if (lfanew >= kLfanewLimit || !platform::ReadAt(fd, nt, lfanew) ||
        std::memcmp(nt.data(), "PE\0\0", 4) != 0) {
        return std::nullopt;
    }
    PeLayout pe;
    pe.ntHeaders = lfanew;
    pe.sections = GetLe16(nt, kSectionCountAt);
    if (pe.sections == 0 || GetLe16(nt, kOptionalSizeAt) != kPe32OptionalSize) {
        return std::nullopt;
    }
    const std::int64_t tableEnd = pe.ntHeaders + kSectionTableAt + kSectionHeaderSize * pe.sections;
    std::array<std::uint8_t, kSectionHeaderSize> last{};
    if (tableEnd > status->size || !platform::ReadAt(fd, last, tableEnd - kSectionHeaderSize)) {
        return std::nullopt;
    }
    pe.rawData = GetLe32(last, kRawDataAt);
    pe.virtualSize = GetLe32(last, kVirtualSizeAt);
    if (pe.rawData < tableEnd || pe.rawData + kDeltaAt + 4 > status->size) {
        return std::nullopt;
    }
    return pe;
}

// The writes, with the reads that feed them in between; false as soon as one step fails, by
// which time the file has been changed.
bool RemoveLastSection(int fd, const PeLayout& pe) {
    const std::int64_t lastHeader =
        pe.ntHeaders + kSectionTableAt + kSectionHeaderSize * (pe.sections - 1);
    std::array<std::uint8_t, 2> count{};
    PutLe16(count, 0, static_cast<std::uint16_t>(pe.sections - 1));
    const std::array<std::uint8_t, kSectionHeaderSize> zeros{};
    if (!platform::WriteAt(fd, count, pe.ntHeaders + kSectionCountAt) ||
        !platform::WriteAt(fd, zeros, lastHeader)) {
        return false;
    }
    const auto imageSize = ReadLe32(fd, pe.ntHeaders + kImageSizeAt);
    if (!imageSize || !WriteLe32(fd, pe.ntHeaders + kImageSizeAt, *imageSize - pe.virtualSize)) {
        return false;
    }
    const auto delta = ReadLe32(fd, pe.rawData + kDeltaAt);
    const auto entryPoint = delta ? ReadLe32(fd, pe.ntHeaders + kEntryPointAt) : std::nullopt;
    return entryPoint && WriteLe32(fd, pe.ntHeaders + kEntryPointAt, *entryPoint + 5u - *delta) &&
           platform::Truncate(fd, pe.rawData);
}

}  // namespace

void CureWin9xVirus(const CureTarget& target, const RowRef& row) {
    if (!target.IsOpen()) {
        return;
    }
    const platform::UniqueFd file = target.OpenForUpdate();
    if (!file) {
        return;
    }
    const auto pe = ReadLayout(file.get());
    if (!pe) {
        return;
    }
    if (!RemoveLastSection(file.get(), *pe)) {
        ReportAccessError(row);
        return;
    }
    ReportCured(row);
}
