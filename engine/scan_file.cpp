#include "engine/scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "engine/matcher.h"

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
int ScanSized(int fd, std::uint64_t fileSize, const std::atomic<bool>* running) {
    // pread keeps the descriptor's own offset where its owner left it.
    std::uint64_t offset = 0;
    auto read = [&, fd, running](std::uint8_t* dest, std::size_t size) -> std::ptrdiff_t {
        if (offset >= fileSize) {
            return 0;
        }
        if (running != nullptr && !running->load(std::memory_order_relaxed)) {
            return -1;
        }
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize - offset));
        for (;;) {
            const ssize_t got = pread(fd, dest, want, static_cast<off_t>(offset));
            if (got >= 0) {
                // A read that finds nothing is the end, however large the size was.
                offset = got > 0 ? offset + static_cast<std::uint64_t>(got) : fileSize;
                return got;
            }
            if (errno != EINTR) {
                return -1;
            }
        }
    };
    return engine::MatchStream(read);
}

// Matches the open `fd`, whose status is `st`, and closes it. Only a regular file has an end:
// a device, FIFO or socket could be read forever or block.
int ScanOpened(int fd, const struct stat& st, platform::FileId* id,
               const std::atomic<bool>* running) {
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return SCAN_ACCESS_ERROR;
    }
    if (id != nullptr) {
        *id = platform::FileIdOf(st);
    }
    const int result = ScanSized(fd, static_cast<std::uint64_t>(st.st_size), running);
    close(fd);
    return result;
}

bool IsWhatWasSeen(int dirFd, const char* name, const SeenFile& seen, const struct stat& opened) {
    const platform::FileId got = platform::FileIdOf(opened);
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

int ScanFileAt(int dirFd, const char* name, platform::FileId* id) {
    const int fd = OpenForScan(dirFd, name, true);
    if (fd < 0) {
        return SCAN_ACCESS_ERROR;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return SCAN_ACCESS_ERROR;
    }
    return ScanOpened(fd, st, id, nullptr);
}

int ScanSeenFile(int dirFd, const char* name, const SeenFile& seen, platform::FileId* id,
                 const std::atomic<bool>* running) {
    const int fd = OpenForScan(dirFd, name, seen.throughLink);
    if (fd < 0) {
        return SCAN_ACCESS_ERROR;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !IsWhatWasSeen(dirFd, name, seen, st)) {
        close(fd);
        return SCAN_ACCESS_ERROR;
    }
    return ScanOpened(fd, st, id, running);
}

int ScanFile(const std::string& path) {
    return ScanFileAt(AT_FDCWD, path.c_str(), nullptr);
}
