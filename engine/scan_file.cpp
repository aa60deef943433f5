#include "engine/scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "engine/chunked_match.h"
#include "platform/file_fault.h"

namespace {

// Read-only and without a change of access time; non-blocking so that opening a FIFO does not
// wait for a writer (its type then turns it away).
int OpenForScan(int dirFd, const char* name, bool followLink) {
    if (platform::Injected(platform::FileOp::OpenRead)) {
        return -1;
    }
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    int fd = openat(dirFd, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        // O_NOATIME is refused for files of other owners unless we are privileged.
        fd = openat(dirFd, name, flags);
    }
    return fd;
}

// The content of `fd` up to `fileSize`, its size when it was opened: a file that grows during
// the read must not keep the scan reading for as long as it grows. A file that shrinks ends
// where a read first finds nothing.
ScanResult ScanSized(int fd, std::uint64_t fileSize, const std::atomic<bool>* running,
                     engine::ScanHelper* helper) {
    // The helper's reads fail on its own thread, where its errno stays: the error is kept here.
    std::atomic<int> readError{0};
    // pread keeps the descriptor's own offset where its owner left it, and lets the helper read
    // another part of the file at the same time.
    const auto readAt = [fd, running, &readError](std::uint64_t offset, std::uint8_t* dest,
                                                  std::size_t size) -> std::ptrdiff_t {
        if (running != nullptr && !running->load(std::memory_order_relaxed)) {
            return -1;
        }
        for (;;) {
            const ssize_t got = pread(fd, dest, size, static_cast<off_t>(offset));
            if (got >= 0 || errno != EINTR) {
                if (got < 0) {
                    readError.store(errno, std::memory_order_relaxed);
                }
                return got;
            }
        }
    };
    const int found = engine::LocateInFile(readAt, fileSize, helper).result;
    if (found != SCAN_ACCESS_ERROR) {
        return {found, {}};
    }
    // A read that failed is a fault of the medium whatever its number says; a stop has none.
    return ScanResult::Failed(NotCheckedReason::IoError, readError.load());
}

// Matches the open `fd`, described by `file`, and closes it. Only a regular file has an end:
// a device, FIFO or socket could be read forever or block.
ScanResult ScanOpened(int fd, const platform::OpenedFile& file, platform::OpenedFile* opened,
                      const std::atomic<bool>* running, engine::ScanHelper* helper) {
    if (!file.regular) {
        close(fd);
        return ScanResult::Failed(NotCheckedReason::NotRegular);
    }
    if (opened != nullptr) {
        *opened = file;
    }
    const ScanResult result =
        ScanSized(fd, static_cast<std::uint64_t>(file.stamp.size), running, helper);
    close(fd);
    return result;
}

// The name now leads to the regular file that was opened, whether or not it is the one listed.
bool NameLeadsTo(int dirFd, const char* name, bool followLink, const platform::FileId& opened) {
    struct stat now {};
    return fstatat(dirFd, name, &now, followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(now.st_mode) && platform::FileIdOf(now) == opened;
}

// The file could not be opened, or could not be told apart from others.
ScanResult OpenFailed(int error) {
    return ScanResult::Failed(NotChecked::FromErrno(error));
}

}  // namespace

ScanResult ScanFileAt(int dirFd, const char* name, platform::OpenedFile* opened) {
    const int fd = OpenForScan(dirFd, name, true);
    if (fd < 0) {
        return OpenFailed(errno);
    }
    const auto file = platform::Examine(fd);
    if (!file) {
        const int error = errno;
        close(fd);
        return OpenFailed(error);
    }
    return ScanOpened(fd, *file, opened, nullptr, nullptr);
}

OpenedForScan OpenSeenFile(int dirFd, const char* name, const SeenFile& seen) {
    const int fd = OpenForScan(dirFd, name, seen.throughLink);
    if (fd < 0) {
        // A link where the listing saw a file: the entry has been replaced since.
        return {-1,
                {},
                errno == ELOOP && !seen.throughLink ? NotChecked{NotCheckedReason::Changed}
                                                    : NotChecked::FromErrno(errno)};
    }
    const auto file = platform::Examine(fd);
    if (!file) {
        const int error = errno;
        close(fd);
        return {-1, {}, NotChecked::FromErrno(error)};
    }
    if (file->id != seen.id && !NameLeadsTo(dirFd, name, seen.throughLink, file->id)) {
        close(fd);
        return {-1, {}, {NotCheckedReason::Changed}};
    }
    if (!file->regular) {
        close(fd);
        return {-1, {}, {NotCheckedReason::NotRegular}};
    }
    return {fd, *file, {}};
}

ScanResult ScanSeenFile(int dirFd, const char* name, const SeenFile& seen,
                        platform::OpenedFile* opened, const std::atomic<bool>* running,
                        engine::ScanHelper* helper) {
    const OpenedForScan file = OpenSeenFile(dirFd, name, seen);
    if (file.fd < 0) {
        return ScanResult::Failed(file.why);
    }
    return ScanOpened(file.fd, file.file, opened, running, helper);
}

ScanResult MatchOpenedFile(const OpenedForScan& file, const std::atomic<bool>* running,
                           engine::ScanHelper* helper) {
    return ScanOpened(file.fd, file.file, nullptr, running, helper);
}

int ScanFile(const std::string& path) {
    return ScanFileAt(AT_FDCWD, path.c_str(), nullptr).found;
}
