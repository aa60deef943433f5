#include "engine/scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "engine/chunked_match.h"

namespace {

// Read-only and without a change of access time; non-blocking so that opening a FIFO does not
// wait for a writer (its type then turns it away).
int OpenForScan(int dirFd, const char* name, bool followLink) {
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
int ScanSized(int fd, std::uint64_t fileSize, const std::atomic<bool>* running,
              engine::ScanHelper* helper) {
    // pread keeps the descriptor's own offset where its owner left it, and lets the helper read
    // another part of the file at the same time.
    const auto readAt = [fd, running](std::uint64_t offset, std::uint8_t* dest,
                                      std::size_t size) -> std::ptrdiff_t {
        if (running != nullptr && !running->load(std::memory_order_relaxed)) {
            return -1;
        }
        for (;;) {
            const ssize_t got = pread(fd, dest, size, static_cast<off_t>(offset));
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    };
    return engine::LocateInFile(readAt, fileSize, helper).result;
}

// Matches the open `fd`, described by `file`, and closes it. Only a regular file has an end:
// a device, FIFO or socket could be read forever or block.
int ScanOpened(int fd, const platform::OpenedFile& file, platform::OpenedFile* opened,
               const std::atomic<bool>* running, engine::ScanHelper* helper) {
    if (!file.regular) {
        close(fd);
        return SCAN_ACCESS_ERROR;
    }
    if (opened != nullptr) {
        *opened = file;
    }
    const int result = ScanSized(fd, static_cast<std::uint64_t>(file.stamp.size), running, helper);
    close(fd);
    return result;
}

bool IsWhatWasSeen(int dirFd, const char* name, const SeenFile& seen,
                   const platform::OpenedFile& opened) {
    const platform::FileId got = opened.id;
    if (got == seen.id) {
        return true;
    }
    if (!seen.fromEntry || got.dev == seen.id.dev) {
        return false;
    }
    struct stat now {};
    return fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && platform::FileIdOf(now) == got;
}

}  // namespace

int ScanFileAt(int dirFd, const char* name, platform::OpenedFile* opened) {
    const int fd = OpenForScan(dirFd, name, true);
    if (fd < 0) {
        return SCAN_ACCESS_ERROR;
    }
    const auto file = platform::Examine(fd);
    if (!file) {
        close(fd);
        return SCAN_ACCESS_ERROR;
    }
    return ScanOpened(fd, *file, opened, nullptr, nullptr);
}

int ScanSeenFile(int dirFd, const char* name, const SeenFile& seen, platform::OpenedFile* opened,
                 const std::atomic<bool>* running, engine::ScanHelper* helper) {
    const int fd = OpenForScan(dirFd, name, seen.throughLink);
    if (fd < 0) {
        return SCAN_ACCESS_ERROR;
    }
    const auto file = platform::Examine(fd);
    if (!file || !IsWhatWasSeen(dirFd, name, seen, *file)) {
        close(fd);
        return SCAN_ACCESS_ERROR;
    }
    return ScanOpened(fd, *file, opened, running, helper);
}

int ScanFile(const std::string& path) {
    return ScanFileAt(AT_FDCWD, path.c_str(), nullptr);
}
