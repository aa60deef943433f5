#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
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

// The errno of `call`, a system call that answers 0 on success, or the fault injected for `op`
// in its place.
template <typename Call>
int ErrorOf(FileOp op, Call call) {
    if (const int injected = InjectedFault(op); injected != 0) {
        return injected;
    }
    return call() == 0 ? 0 : errno;
}

// A hidden name of this process's own, never the same twice, and no candidate of a scan.
std::string TemporaryName() {
    static std::atomic<unsigned> serial{0};
    return ".talmoro-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

// Fills `out` by `get(buffer, size)`, a call of the extended-attribute kind: it answers the
// length it needs when asked with size 0, and fails with ERANGE when that grew meanwhile.
template <typename Get>
bool ReadSized(std::vector<char>& out, Get get) {
    for (;;) {
        const ssize_t need = get(nullptr, 0);
        if (need < 0) {
            return false;
        }
        out.resize(static_cast<std::size_t>(need));
        const ssize_t got = get(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

// Copies every extended attribute of `from` to `to`; POSIX ACLs are among them. The reason of
// the first that could not be copied, or 0. A file system that keeps none has none to copy.
int CopyExtendedAttributes(int from, int to) {
    if (const int injected = InjectedFault(FileOp::ExtendedAttributes); injected != 0) {
        return injected;
    }
    std::vector<char> names;
    if (!ReadSized(names,
                   [from](char* out, std::size_t size) { return flistxattr(from, out, size); })) {
        return errno == ENOTSUP ? 0 : errno;
    }
    int error = 0;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* const name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        const bool copied = ReadSized(value,
                                      [from, name](char* out, std::size_t size) {
                                          return fgetxattr(from, name, out, size);
                                      }) &&
                            fsetxattr(to, name, value.data(), value.size(), 0) == 0;
        if (!copied && error == 0) {
            error = errno;
        }
    }
    return error;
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

UniqueFd OpenFolderBelow(const std::string& top, std::string_view below, bool followLinks) {
    UniqueFd dir = OpenFolder(top);
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    std::size_t from = below.find_first_not_of('/');
    while (dir && from != std::string_view::npos) {
        const std::size_t to = std::min(below.find('/', from), below.size());
        const std::string name(below.substr(from, to - from));
        dir = UniqueFd(openat(dir.get(), name.c_str(), flags));
        from = below.find_first_not_of('/', to);
    }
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

LookUpResult LookUp(int dirFd, const std::string& name) {
    const int error =
        ErrorOf(FileOp::LookUp, [&] { return faccessat(dirFd, name.c_str(), F_OK, 0); });
    if (error == 0) {
        return {Presence::Found};
    }
    return {error == ENOENT ? Presence::Missing : Presence::Unknown, error};
}

std::optional<Extent> NextData(int fd, std::int64_t from, std::int64_t size) {
    if (Injected(FileOp::Read)) {
        return std::nullopt;
    }
    const Extent none{size, size};
    const off_t data = lseek(fd, static_cast<off_t>(from), SEEK_DATA);
    if (data < 0) {
        // ENXIO: no data after `from`; EINVAL: a file system that cannot tell its holes.
        if (errno == ENXIO || errno == EINVAL) {
            return errno == ENXIO ? none : Extent{from, size};
        }
        return std::nullopt;
    }
    if (data >= size) {
        return none;
    }
    const off_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0) {
        return std::nullopt;
    }
    return Extent{data, std::min<std::int64_t>(hole, size)};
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (Injected(FileOp::Create)) {
            return UniqueFd();
        }
        // The owner alone may read it until it is complete.
        name = TemporaryName();
        const int fd =
            openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return UniqueFd(fd);
        }
    }
    return UniqueFd();
}

UniqueFd CreateUnnamed(int dirFd) {
    if (Injected(FileOp::Create)) {
        return UniqueFd();
    }
    // Made with the user's default mode: no one can reach a file without a name.
    return UniqueFd(openat(dirFd, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0666));
}

bool LinkTemporary(int fd, int dirFd, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (Injected(FileOp::Link)) {
            break;
        }
        name = TemporaryName();
        // Through the process's own view of the descriptor; where that is not mounted, by the
        // descriptor itself, which takes a privilege.
        if (linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0)) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    name.clear();
    return false;
}

AttributeErrors CopyAttributes(int from, int to) {
    struct stat st {};
    struct stat own {};
    if (fstat(from, &st) != 0 || fstat(to, &own) != 0) {
        const int error = errno;
        return {error, error, error, error};
    }
    AttributeErrors errors;
    // The owner first (only where it differs: that takes privileges), as a change of owner
    // clears the set-id bits and the file capabilities. Where the owner cannot be given, the
    // group alone often can (a group of the user's own).
    if (own.st_uid != st.st_uid || own.st_gid != st.st_gid) {
        errors.owner = ErrorOf(FileOp::Owner, [&] { return fchown(to, st.st_uid, st.st_gid); });
        if (errors.owner == 0) {
            own.st_uid = st.st_uid;
            own.st_gid = st.st_gid;
        } else if (own.st_gid != st.st_gid && fchown(to, static_cast<uid_t>(-1), st.st_gid) == 0) {
            own.st_gid = st.st_gid;
        }
    }
    errors.extended = CopyExtendedAttributes(from, to);
    // The mode after the ACL, whose mask it sets to the group bits, as the OVL file has them.
    mode_t mode = st.st_mode & 07777;
    if (own.st_uid != st.st_uid) {
        mode &= ~static_cast<mode_t>(S_ISUID);
    }
    if (own.st_gid != st.st_gid) {
        mode &= ~static_cast<mode_t>(S_ISGID);
    }
    errors.mode = ErrorOf(FileOp::Mode, [&] { return fchmod(to, mode); });
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    errors.times = ErrorOf(FileOp::Times, [&] { return futimens(to, times); });
    return errors;
}

FolderListing ListNames(int dirFd) {
    FolderListing listing;
    if (Injected(FileOp::List)) {
        listing.error = errno;
        return listing;
    }
    // The stream takes a descriptor of its own, read from the folder's start.
    const int own = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const stream = own >= 0 ? fdopendir(own) : nullptr;
    if (stream == nullptr) {
        listing.error = errno;
        if (own >= 0) {
            close(own);
        }
        return listing;
    }
    for (;;) {
        // readdir tells its end from an error only by errno.
        errno = 0;
        const dirent* entry = readdir(stream);
        if (entry == nullptr) {
            listing.error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            listing.names.emplace_back(name);
        }
    }
    closedir(stream);
    return listing;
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
