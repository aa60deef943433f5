#include "engine/scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/matcher.h"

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

// Only a regular file has an end: a device, FIFO or socket could be read forever or block.
int ScanOpened(int fd, platform::FileId* id) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return SCAN_ACCESS_ERROR;
    }
    if (id != nullptr) {
        *id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    const int result = ScanDescriptor(fd);
    close(fd);
    return result;
}

}  // namespace

int ScanDescriptor(int fd) {
    // pread keeps the descriptor's own offset where its owner left it.
    off_t offset = 0;
    auto read = [fd, &offset](std::uint8_t* dest, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t got = pread(fd, dest, size, offset);
            if (got >= 0) {
                offset += got;
                return got;
            }
            if (errno != EINTR) {
                return -1;
            }
        }
    };
    return engine::MatchStream(read);
}

int ScanFileAt(int dirFd, const char* name, platform::FileId* id) {
    const int fd = OpenForScan(dirFd, name);
    return fd < 0 ? SCAN_ACCESS_ERROR : ScanOpened(fd, id);
}

int ScanFile(const std::string& path) {
    return ScanFileAt(AT_FDCWD, path.c_str(), nullptr);
}
