/*
 * Holds a folder as a bare descriptor and makes a directory stream from it only when the first
 * entry is asked for. From then on the stream owns the descriptor, and Close(), which the
 * destructor, move assignment and FindFile() all go through, releases whichever of the two is the
 * owner.
 */
#include "platform/file_find.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_fault.h"

namespace platform {

FileFind::FileFind(FileFind&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dir_(std::exchange(other.dir_, nullptr)),
      folderId_(other.folderId_) {}

FileFind& FileFind::operator=(FileFind&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        dir_ = std::exchange(other.dir_, nullptr);
        folderId_ = other.folderId_;
    }
    return *this;
}

FileFind::~FileFind() {
    Close();
}

void FileFind::Close() {
    if (dir_ != nullptr) {
        // closedir() closes fd_ as well; a second close() could hit an unrelated file given the
        // same number.
        closedir(dir_);
    } else if (fd_ >= 0) {
        close(fd_);
    }
    dir_ = nullptr;
    fd_ = -1;
}

bool FileFind::FindFile(int atFd, const char* name, bool followLink) {
    // The old folder is gone even if the new one fails to open, so `atFd` must not be this
    // object's own FolderFd().
    Close();
    if (const int error = InjectedFault(FileOp::OpenFolder); error != 0) {
        errno = error;
        return false;
    }
    // O_NONBLOCK: a FIFO in the place of a folder must fail the O_DIRECTORY test, never block.
    const int flags =
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    const int fd = openat(atFd, name, flags);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // close() may overwrite errno, and the caller needs the error of fstat().
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    fd_ = fd;
    folderId_ = FileIdOf(st);
    return true;
}

bool FileFind::FindNextFile(FolderEntry& entry) {
    if (dir_ == nullptr) {
        if (fd_ < 0 || (dir_ = fdopendir(fd_)) == nullptr) {
            if (fd_ < 0) {
                // Without this, a stale errno of 0 would read as the end of a listing.
                errno = EBADF;
            }
            return false;
        }
    }
    // readdir() tells its end from its failure by errno alone.
    errno = 0;
    const dirent* found = readdir(dir_);
    if (found == nullptr) {
        return false;
    }
    entry.name = found->d_name;
    entry.type = found->d_type;
    entry.ino = static_cast<std::uint64_t>(found->d_ino);
    return true;
}

}  // namespace platform
