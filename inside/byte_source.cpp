/*
 * Does the system calls behind container reading: reads at an offset, an unnamed temporary file
 * and complete writes, leaving the cause of a failure in errno.
 */
#include "inside/byte_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace inside {

std::int64_t FileBytes::ReadAt(void* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = pread(fd_, buffer, size, static_cast<off_t>(offset));
        // Only an interrupted read is repeated; a short one is returned as it is.
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

platform::UniqueFd OpenAnonymousFile() {
    const char* folder = std::getenv("TMPDIR");
    return platform::UniqueFd(open(folder != nullptr && *folder != '\0' ? folder : "/tmp",
                                   O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            // A write of zero bytes sets no errno, so without this the caller would report a stale
            // error.
            if (wrote == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace inside
