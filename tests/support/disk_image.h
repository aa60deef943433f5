#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Disk images built at test time with the system's own tools (dosfstools, mtools, sfdisk,
// qemu-img), as a user's emulator or virtual machine would hold them.
namespace testing_support {

using ImageBytes = std::vector<std::uint8_t>;

// A file to put into a FAT file system: its path there ("GAMES/GAME.COM", folders made as
// needed), and whether it is deleted again after it was written.
struct ImageFile {
    std::string path;
    ImageBytes bytes;
    bool deleted = false;
};

// A FAT file system of `kib` KiB holding `files`, in that order: 1440 KiB is a 1.44 MB FAT12
// floppy.
ImageBytes BuildFat(const std::vector<ImageFile>& files, unsigned kib = 1440);

// An ext2 file system of `kib` KiB holding `files` at its top, with debugfs's `commands` run on
// it afterwards (such as "clri GAME.EXE", which clears a file's inode and leaves its name).
ImageBytes BuildExt2(const std::vector<ImageFile>& files, const std::vector<std::string>& commands,
                     unsigned kib = 2048);

// A hard disk with a DOS partition table and one partition for each of `volumes` (a file
// system's bytes, or anything else), in that order.
ImageBytes BuildPartitionedDisk(const std::vector<ImageBytes>& volumes);

// The raw disk `raw` as `qemu-img convert -O format` writes it, with its `-o` options where
// given ("vpc" with "subformat=fixed", "vmdk").
ImageBytes ConvertDisk(const ImageBytes& raw, const std::string& format,
                       const std::string& options = "");

}  // namespace testing_support
