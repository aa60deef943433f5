#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace platform {

// Identity of a file on this machine: the device and inode it lives at. Two paths name the
// same file exactly when their identities are equal.
struct FileId {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;

    friend bool operator==(const FileId&, const FileId&) = default;
};

// The identity of the file `st` describes.
inline FileId FileIdOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace platform
