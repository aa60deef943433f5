#include "engine/scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "engine/matcher.h"
#include "engine/prefetched_match.h"

namespace {

// Read-only and without a change of access time; non-blocking so that opening a FIFO does not
// wait for a writer (the fstat below then turns it away).
int OpenForScan(int dirFd, const char* name) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = openat(dirFd, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        // O_NOATIME is refused for files of other owners unless we are privileged.
        fd = openat(dirFd, name, flags);
    }
    return fd;
}

// The whole content of `fd`, whose size was `fileSize` when the scan began. The content ends
// where a read first finds nothing, or where a read reaches that size: the file as it stood when
// its size was taken, which spares small files a read that would only find the end.
int ScanSized(int fd, std::uint64_t fileSize, const std::atomic<bool>* cancel) {
    // pread keeps the descriptor's own offset where its owner left it.
    std::uint64_t offset = 0;
    bool atSize = false;
    auto read = [&, fd, cancel](std::uint8_t* dest, std::size_t size) -> std::ptrdiff_t {
        if (atSize) {
            return 0;
        }
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            return -1;
        }
        for (;;) {
            const ssize_t got = pread(fd, dest, size, static_cast<off_t>(offset));
            if (got >= 0) {
                offset += static_cast<std::uint64_t>(got);
                atSize = got > 0 && offset == fileSize;
                return got;
            }
            if (errno != EINTR) {
                return -1;
            }
        }
    };
    if (fileSize >= engine::PrefetchThreshold()) {
        return engine::MatchPrefetched(read);
    }
    return engine::MatchStream(read);
}

// Only a regular file has an end: a device, FIFO or socket could be read forever or block.
int ScanOpened(int fd, platform::FileId* id, const std::atomic<bool>* cancel) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return SCAN_ACCESS_ERROR;
    }
    if (id != nullptr) {
        *id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    const int result = ScanSized(fd, static_cast<std::uint64_t>(st.st_size), cancel);
    close(fd);
    return result;
}

}  // namespace

int ScanDescriptor(int fd) {
    // Without a size, the file is read the way that suits small files, which suits any.
    struct stat st {};
    const std::uint64_t size = fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return ScanSized(fd, size, nullptr);
}

int ScanFileAt(int dirFd, const char* name, platform::FileId* id, const std::atomic<bool>* cancel) {
    const int fd = OpenForScan(dirFd, name);
    return fd < 0 ? SCAN_ACCESS_ERROR : ScanOpened(fd, id, cancel);
}

int ScanFile(const std::string& path) {
    return ScanFileAt(AT_FDCWD, path.c_str(), nullptr);
}
