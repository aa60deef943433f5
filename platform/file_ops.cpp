#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_fault.h"

namespace platform {

namespace {

bool Injected(FileOp op) {
    const int error = InjectedFault(op);
    if (error != 0) {
        errno = error;
        return true;
    }
    return false;
}

FileStatus ToStatus(const struct stat& st) {
    return {FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            static_cast<std::int64_t>(st.st_size), S_ISREG(st.st_mode)};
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
    return UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
