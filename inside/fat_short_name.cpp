#include "inside/fat_short_name.h"

namespace inside {

namespace {

// The library's first metadata address of an ordinary directory entry: 2 is the root folder
// and the addresses below it are its own.
constexpr std::uint64_t kFirstEntryAddress = 3;
constexpr std::size_t kEntrySize = 32;

std::uint32_t Field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

// The bytes of one part of the name, its padding spaces dropped, lowered where `lower` says.
std::string Part(std::span<const std::uint8_t> bytes, bool lower) {
    std::size_t size = bytes.size();
    while (size > 0 && bytes[size - 1] == ' ') {
        --size;
    }
    std::string part;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<char>(bytes[i]);
        part += lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return part;
}

}  // namespace

std::optional<FatLayout> FatLayoutOf(std::span<const std::uint8_t> boot) {
    if (boot.size() < 40) {
        return std::nullopt;
    }
    const std::uint32_t sectorSize = Field(boot, 11, 2);
    const std::uint32_t reserved = Field(boot, 14, 2);
    const std::uint32_t fats = boot[16];
    const std::uint32_t fatSize = Field(boot, 22, 2) != 0 ? Field(boot, 22, 2) : Field(boot, 36, 4);
    if (sectorSize < kEntrySize || sectorSize % kEntrySize != 0) {
        return std::nullopt;
    }
    return FatLayout{sectorSize, reserved + std::uint64_t{fats} * fatSize};
}

std::uint64_t DirectoryEntryOffset(const FatLayout& layout, std::uint64_t address) {
    const std::uint64_t perSector = layout.sectorSize / kEntrySize;
    const std::uint64_t index = address - kFirstEntryAddress;
    return (layout.firstDataSector + index / perSector) * layout.sectorSize +
           index % perSector * kEntrySize;
}

std::string ShortName(std::span<const std::uint8_t> entry) {
    const std::uint8_t caseFlags = entry[12];
    std::string name = Part(entry.subspan(0, 8), (caseFlags & 0x08) != 0);
    // 0x05 stands for a first byte 0xE5, which marks a deleted entry.
    if (!name.empty() && name[0] == '\x05') {
        name[0] = '\xE5';
    }
    if (const std::string ext = Part(entry.subspan(8, 3), (caseFlags & 0x10) != 0); !ext.empty()) {
        name += '.' + ext;
    }
    return name;
}

}  // namespace inside
