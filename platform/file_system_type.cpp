#include "platform/file_system_type.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

// Magic numbers of the kernel's pseudo file systems; the few that <linux/magic.h> lacks are
// the kernel's own values.
constexpr unsigned long kMqueueMagic = 0x19800202;
constexpr unsigned long kConfigfsMagic = 0x62656570;
constexpr unsigned long kFuseCtlMagic = 0x65735543;
constexpr unsigned long kRpcPipefsMagic = 0x67596969;
constexpr unsigned long kNfsdMagic = 0x6e667364;

constexpr std::array<unsigned long, 20> kPseudoMagics = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,    TRACEFS_MAGIC,  SECURITYFS_MAGIC,   SELINUX_MAGIC,      SMACK_MAGIC,
    PSTOREFS_MAGIC,   BPF_FS_MAGIC,   EFIVARFS_MAGIC,     BINFMTFS_MAGIC,     NSFS_MAGIC,
    kMqueueMagic,     kConfigfsMagic, kFuseCtlMagic,      kRpcPipefsMagic,    kNfsdMagic,
};

// File systems whose folder entries name the files' own inodes, as their stat() does.
constexpr unsigned long kXfsMagic = 0x58465342;
constexpr unsigned long kF2fsMagic = 0xF2F52010;
constexpr std::array<unsigned long, 5> kExactInodeMagics = {
    EXT4_SUPER_MAGIC, kXfsMagic, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, kF2fsMagic,
};

// devtmpfs reports the magic of tmpfs (or ramfs), so only the mount table tells it apart: the
// line of the mount on device `dev` names its type after the " - " separator.
bool IsDevtmpfs(std::uint64_t dev) {
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string device = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string majorMinor;
        if (!(fields >> id >> parent >> majorMinor) || majorMinor != device) {
            continue;
        }
        const std::size_t separator = line.find(" - ");
        if (separator != std::string::npos) {
            std::istringstream rest(line.substr(separator + 3));
            std::string type;
            rest >> type;
            return type == "devtmpfs";
        }
    }
    return false;
}

}  // namespace

FileSystemKind KindOfFileSystem(int folderFd, std::uint64_t dev) {
    struct statfs fs {};
    if (fstatfs(folderFd, &fs) != 0) {
        return {};
    }
    const auto magic = static_cast<unsigned long>(fs.f_type);
    FileSystemKind kind;
    kind.pseudo =
        std::find(kPseudoMagics.begin(), kPseudoMagics.end(), magic) != kPseudoMagics.end() ||
        ((magic == TMPFS_MAGIC || magic == RAMFS_MAGIC) && IsDevtmpfs(dev));
    kind.entryInodesExact = std::find(kExactInodeMagics.begin(), kExactInodeMagics.end(), magic) !=
                            kExactInodeMagics.end();
    return kind;
}

}  // namespace platform
