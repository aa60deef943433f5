#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/file_fault.h"

namespace platform {

namespace {

FileStatus ToStatus(const struct stat& st) {
    return {FileIdOf(st), static_cast<std::int64_t>(st.st_size), S_ISREG(st.st_mode),
            S_ISLNK(st.st_mode)};
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

PathParts SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

UniqueFd OpenFolder(const std::string& folder) {
    if (Injected(FileOp::OpenFolder)) {
        return UniqueFd();
    }
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // The system takes a path of fewer than PATH_MAX bytes; a longer one is cut at separators
    // into pieces that short, each opened relative to the folder of the one before. Each
    // resolves as it would within the whole path.
    UniqueFd dir;
    std::size_t from = 0;
    do {
        std::size_t to = folder.size();
        if (to - from >= PATH_MAX) {
            to = folder.rfind('/', from + PATH_MAX - 1);
            if (to == std::string::npos || to <= from) {
                errno = ENAMETOOLONG;
                return UniqueFd();
            }
        }
        const std::string piece = folder.substr(from, to - from);
        dir = UniqueFd(openat(dir ? dir.get() : AT_FDCWD, piece.c_str(), kFlags));
        if (!dir) {
            return dir;
        }
        // The rest is relative to `dir`: a separator left at its start would make it absolute.
        from = folder.find_first_not_of('/', to);
    } while (from != std::string::npos);
    return dir;
}

UniqueFd OpenEntry(int dirFd, const std::string& name, Access access) {
    const bool write = access == Access::ReadWrite;
    if (Injected(write ? FileOp::OpenWrite : FileOp::OpenRead)) {
        return UniqueFd();
    }
    const int flags = (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    return UniqueFd(openat(dirFd, name.c_str(), flags));
}

std::optional<FileStatus> StatusOf(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return ToStatus(st);
}

std::optional<FileStatus> EntryStatus(int dirFd, const std::string& name) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return ToStatus(st);
}

std::optional<FileStatus> LinkedStatus(int dirFd, const std::string& name) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, 0) != 0) {
        return std::nullopt;
    }
    return ToStatus(st);
}

bool Exists(int dirFd, const std::string& name) {
    return faccessat(dirFd, name.c_str(), F_OK, 0) == 0;
}

std::optional<std::size_t> ReadUpTo(int fd, std::span<std::uint8_t> out, std::int64_t offset) {
    if (Injected(FileOp::Read)) {
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = pread(fd, out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool ReadAt(int fd, std::span<std::uint8_t> out, std::int64_t offset) {
    const auto got = ReadUpTo(fd, out, offset);
    return got && *got == out.size();
}

bool WriteAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset) {
    if (Injected(FileOp::Write)) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool Truncate(int fd, std::int64_t size) {
    if (Injected(FileOp::Truncate)) {
        return false;
    }
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool RenameAt(int dirFd, const std::string& from, const std::string& to) {
    if (Injected(FileOp::Rename)) {
        return false;
    }
    return renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0;
}

bool Sync(int fd) {
    if (Injected(FileOp::Sync)) {
        return false;
    }
    while (fsync(fd) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

UniqueFd CreateTemporary(int dirFd, std::string& name) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (Injected(FileOp::Create)) {
            return UniqueFd();
        }
        // Hidden, and no candidate of a scan; the owner alone may read it until it is complete.
        name = ".talmoro-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        const int fd =
            openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return UniqueFd(fd);
        }
    }
    return UniqueFd();
}

bool CopyAttributes(int from, int to) {
    struct stat st {};
    if (Injected(FileOp::Attributes) || fstat(from, &st) != 0) {
        return false;
    }
    struct stat own {};
    if (fstat(to, &own) != 0) {
        return false;
    }
    // The owner first (only where it differs: that takes privileges), as a change of owner can
    // clear the set-id bits of the mode.
    const bool owned = (own.st_uid == st.st_uid && own.st_gid == st.st_gid) ||
                       fchown(to, st.st_uid, st.st_gid) == 0;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return owned && fchmod(to, st.st_mode & 07777) == 0 && futimens(to, times) == 0;
}

std::optional<std::vector<std::string>> ListNames(int dirFd) {
    if (Injected(FileOp::List)) {
        return std::nullopt;
    }
    // The stream takes a descriptor of its own, read from the folder's start.
    const int own = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const stream = own >= 0 ? fdopendir(own) : nullptr;
    if (stream == nullptr) {
        if (own >= 0) {
            close(own);
        }
        return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const bool complete = errno == 0;
    closedir(stream);
    if (!complete) {
        return std::nullopt;
    }
    return names;
}

RemoveResult RemoveAt(int dirFd, const std::string& name, const FileId& expected) {
    const auto entry = EntryStatus(dirFd, name);
    if (!entry) {
        return RemoveResult::Failed;
    }
    if (entry->id != expected) {
        return RemoveResult::OtherFile;
    }
    // The entry could still be swapped between the check above and the unlink below; the
    // system offers no unlink-if-same, and this short window is accepted. The unlink removes
    // only the entry itself and never follows a link.
    if (Injected(FileOp::Remove)) {
        return RemoveResult::Failed;
    }
    return unlinkat(dirFd, name.c_str(), 0) == 0 ? RemoveResult::Removed : RemoveResult::Failed;
}

}  // namespace platform
