#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The bytes of a FAT short name as its directory entry holds them. The Sleuth Kit gives short
// names with every byte above ASCII replaced, which would lose the DOS code page (CP866 on a
// Russian disk) that the rows show as they show names from archives.
namespace inside {

// Where a FAT12/16/32 file system keeps its directory entries, from its boot sector.
struct FatLayout {
    std::uint32_t sectorSize = 0;
    // The first sector the library numbers directory entries from: the root folder of FAT12
    // and FAT16, the first cluster of FAT32.
    std::uint64_t firstDataSector = 0;
};

// The layout that the boot sector `boot` describes, or none where its fields make no sense.
std::optional<FatLayout> FatLayoutOf(std::span<const std::uint8_t> boot);

// Where, from the file system's start, the directory entry with the library's metadata address
// `address` lies.
std::uint64_t DirectoryEntryOffset(const FatLayout& layout, std::uint64_t address);

// The short name of the 32-byte directory entry `entry`, as "NAME.EXT" in its own bytes, with
// the lower case that Windows NT's flags ask for.
std::string ShortName(std::span<const std::uint8_t> entry);

}  // namespace inside
