#pragma once

#include <cstdint>

namespace platform {

// What the walk needs to know of the file system that holds a folder.
struct FileSystemKind {
    // It shows the kernel's own state rather than stored files (proc, sysfs, devtmpfs, devpts,
    // cgroup, debugfs, tracefs, securityfs and the like). Such a tree holds no program to scan,
    // can be endless through its links and generated folders, and reading some of its files acts.
    bool pseudo = false;
    // The inode that a folder entry names is the inode of the file itself. Not so on every file
    // system: FAT numbers its listed entries afresh, and FUSE may list no inode at all.
    bool entryInodesExact = false;
};

// The kind of file system that holds the open folder `folderFd`, on device `dev`.
FileSystemKind KindOfFileSystem(int folderFd, std::uint64_t dev);

}  // namespace platform
