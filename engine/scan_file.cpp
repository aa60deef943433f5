#include "engine/scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/signatures.h"

// Placeholder matcher: plain search over blocks with an overlap of one pattern length.
namespace {

int MatchAt(const std::uint8_t* p, std::size_t avail) {
    for (int i = 0; i < kVirusCount; ++i) {
        const auto& sig = g_signatures[i];
        if (avail >= sig.cbPattern && std::memcmp(p, sig.abPattern, sig.cbPattern) == 0) {
            return i;
        }
    }
    return SCAN_CLEAN;
}

int OpenForScan(int dirFd, const char* name) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = openat(dirFd, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = openat(dirFd, name, flags);
    }
    return fd;
}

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
    constexpr std::size_t kBlock = 256 * 1024;
    constexpr std::size_t kKeep = kMaxPattern - 1;
    std::vector<std::uint8_t> buf(kBlock + kKeep);
    std::size_t have = 0;
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buf.data() + have, kBlock, offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return SCAN_ACCESS_ERROR;
        }
        offset += got;
        have += static_cast<std::size_t>(got);
        const bool end = got == 0;
        const std::size_t limit = end ? have : (have > kKeep ? have - kKeep : 0);
        for (std::size_t i = 0; i < limit; ++i) {
            const int r = MatchAt(buf.data() + i, have - i);
            if (r != SCAN_CLEAN) return r;
        }
        if (end) return SCAN_CLEAN;
        std::memmove(buf.data(), buf.data() + limit, have - limit);
        have -= limit;
    }
}

int ScanFileAt(int dirFd, const char* name, platform::FileId* id) {
    const int fd = OpenForScan(dirFd, name);
    return fd < 0 ? SCAN_ACCESS_ERROR : ScanOpened(fd, id);
}

int ScanFile(const std::string& path) {
    return ScanFileAt(AT_FDCWD, path.c_str(), nullptr);
}
