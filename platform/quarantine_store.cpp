/*
 * Wraps the folder-relative system calls that move, copy, create and delete files, and finds or
 * makes the folder they work in. The rename, create, mode and remove steps first ask Injected, and
 * on a yes they report failure without making their system call. Errno also steers the code
 * itself: MoveEntry and OpenOrMakeFolder choose their next step by it.
 */
#include "platform/quarantine_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/file_fault.h"

namespace platform {

std::optional<EntryDetails> DetailsOf(int dirFd, const std::string& name) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    // The mask drops the file type but keeps the set-user-ID, set-group-ID and sticky bits beside
    // the nine access bits: 0100755 becomes 0755.
    return EntryDetails{FileIdOf(st), static_cast<std::int64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec),
                        static_cast<std::uint32_t>(st.st_mode & 07777),
                        static_cast<std::uint64_t>(st.st_nlink)};
}

bool MoveEntry(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (Injected(FileOp::Rename)) {
        return false;
    }
    if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these two errors lead on to the link fallback; EEXIST or EXDEV, for example, end here
    // with errno kept for the caller.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace rename: a second name never replaces either, and
    // for a moment the file simply has both.
    if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) {
        return false;
    }
    // The old name goes only once the new one exists, so a failure between the two steps never
    // leaves the file without a name.
    return unlinkat(fromDir, from.c_str(), 0) == 0;
}

UniqueFd CreateExclusive(int dirFd, const std::string& name, std::uint32_t mode) {
    if (Injected(FileOp::Create)) {
        return UniqueFd();
    }
    // The umask still narrows `mode` here, while the fchmod in SetMode is not subject to it.
    return UniqueFd(openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           static_cast<mode_t>(mode)));
}

bool CopyContent(int from, int to) {
    std::vector<std::uint8_t> block(1 << 16);
    std::int64_t offset = 0;
    for (;;) {
        // A short read only means another turn: the offset moves by the bytes got, and a read of
        // zero ends the loop.
        const auto got = ReadUpTo(from, block, offset);
        if (!got) {
            return false;
        }
        if (*got == 0) {
            break;
        }
        if (!WriteAt(to, {block.data(), *got}, offset)) {
            return false;
        }
        offset += static_cast<std::int64_t>(*got);
    }
    // The times are set after the last write, because writing moves the modification time of `to`.
    struct stat st {};
    if (Injected(FileOp::Times) || fstat(from, &st) != 0) {
        return false;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return futimens(to, times) == 0;
}

bool SetMode(int fd, std::uint32_t mode) {
    if (Injected(FileOp::Mode)) {
        return false;
    }
    return fchmod(fd, static_cast<mode_t>(mode)) == 0;
}

bool RemoveEntry(int dirFd, const std::string& name) {
    if (Injected(FileOp::Remove)) {
        return false;
    }
    return unlinkat(dirFd, name.c_str(), 0) == 0;
}

UniqueFd OpenOrMakeFolder(const std::string& path, std::uint32_t mode) {
    if (path.size() > 1 && path.back() == '/') {
        return OpenOrMakeFolder(path.substr(0, path.size() - 1), mode);
    }
    // Any error but ENOENT ends the attempt, so the recursion climbs only over missing levels, up
    // to the deepest one that exists.
    if (UniqueFd folder = OpenFolder(path); folder || errno != ENOENT) {
        return folder;
    }
    const PathParts parts = SplitPath(path);
    if (parts.folder != path && !parts.name.empty()) {
        const UniqueFd parent = OpenOrMakeFolder(parts.folder, mode);
        if (!parent) {
            return UniqueFd();
        }
        // EEXIST passes, since the folder may have been made by someone else after the look above;
        // the last OpenFolder decides.
        if (Injected(FileOp::Create) ||
            (mkdirat(parent.get(), parts.name.c_str(), static_cast<mode_t>(mode)) != 0 &&
             errno != EEXIST)) {
            return UniqueFd();
        }
    }
    return OpenFolder(path);
}

std::string AbsolutePath(const std::string& path) {
    if (path.starts_with('/')) {
        return path;
    }
    // ERANGE means the buffer is too short, so it doubles until the path fits. On other errors the
    // relative path comes back unchanged.
    std::vector<char> folder(PATH_MAX);
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) {
            return path;
        }
        folder.resize(folder.size() * 2);
    }
    return std::string(folder.data()) + "/" + path;
}

std::string DefaultQuarantineFolder() {
    const char* const data = std::getenv("XDG_DATA_HOME");
    // The variable counts only as an absolute path, as the base directory rules say.
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/talmoro/quarantine";
    }
    const char* const home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return {};
    }
    return std::string(home) + "/.local/share/talmoro/quarantine";
}

}  // namespace platform
