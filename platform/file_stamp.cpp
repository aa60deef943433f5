/*
 * Turns one statx call on an open descriptor into an identity and a stamp, and compares two such
 * stamps. The birth time is stored only when the returned mask says it was filled in; otherwise it
 * keeps its -1, which makes the comparison use the change time instead.
 */
#include "platform/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

std::int64_t Nanoseconds(const struct statx_timestamp& time) {
    return time.tv_sec * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

Version CompareVersions(const FileStamp& seen, const FileStamp& now) {
    const bool born = seen.bornNs >= 0 && now.bornNs >= 0;
    // The birth time comes first, since another file under the same inode number may well have
    // equal size and modification time.
    if (born && seen.bornNs != now.bornNs) {
        return Version::Another;
    }
    if (seen.size != now.size || seen.modifiedNs != now.modifiedNs ||
        (!born && seen.changedNs != now.changedNs)) {
        return Version::Changed;
    }
    return Version::Same;
}

std::optional<OpenedFile> Examine(int fd) {
    struct statx st {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        return std::nullopt;
    }
    OpenedFile file;
    file.id = {makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
    file.regular = S_ISREG(st.stx_mode);
    file.stamp.size = static_cast<std::int64_t>(st.stx_size);
    file.stamp.modifiedNs = Nanoseconds(st.stx_mtime);
    file.stamp.changedNs = Nanoseconds(st.stx_ctime);
    if ((st.stx_mask & STATX_BTIME) != 0) {
        file.stamp.bornNs = Nanoseconds(st.stx_btime);
    }
    return file;
}

}  // namespace platform
