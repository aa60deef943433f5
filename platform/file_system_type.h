#pragma once

#include <cstdint>

namespace platform {

// Whether the open folder `folderFd`, on device `dev`, belongs to a file system that shows the
// kernel's own state rather than stored files (proc, sysfs, devtmpfs, devpts, cgroup, debugfs,
// tracefs, securityfs and the like). Such a tree holds no program to scan, can be endless
// through its links and generated folders, and reading some of its files acts.
bool IsPseudoFileSystem(int folderFd, std::uint64_t dev);

}  // namespace platform
