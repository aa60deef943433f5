#include "platform/file_find.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

FileFind::~FileFind() {
    Close();
}

void FileFind::Close() {
    if (dir_ != nullptr) {
        closedir(dir_);
        dir_ = nullptr;
    }
}

bool FileFind::ReadEntry(Entry& out) {
    const dirent* entry = dir_ != nullptr ? readdir(dir_) : nullptr;
    if (entry == nullptr) {
        return false;
    }
    // assign() keeps the string's buffer, so a long enumeration allocates nothing per entry.
    out.name.assign(entry->d_name);
    out.type = entry->d_type;
    return true;
}

bool FileFind::Open(int atFd, const char* name, std::string folder) {
    Close();
    // O_NONBLOCK: a FIFO given as the folder must fail the O_DIRECTORY test, never block.
    const int fd = openat(atFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || (dir_ = fdopendir(fd)) == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    // Exactly one separator before each name, however many the folder's path ends with.
    prefix_ = std::move(folder);
    while (prefix_.size() > 1 && prefix_.back() == kPathSeparator &&
           prefix_[prefix_.size() - 2] == kPathSeparator) {
        prefix_.pop_back();
    }
    if (prefix_.empty() || prefix_.back() != kPathSeparator) {
        prefix_ += kPathSeparator;
    }
    folderId_ =
        FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (!ReadEntry(next_)) {
        Close();
        return false;
    }
    return true;
}

bool FileFind::FindFile(const std::string& folder) {
    return Open(AT_FDCWD, folder.c_str(), folder);
}

bool FileFind::FindFile(const FileFind& parent) {
    return Open(parent.FolderFd(), parent.GetFileName(), parent.GetFilePath());
}

bool FileFind::FindNextFile() {
    // A swap rather than a move, so both entries keep their buffers for the next names.
    std::swap(current_, next_);
    return ReadEntry(next_);
}

bool FileFind::IsDots() const {
    return current_.name == "." || current_.name == "..";
}

bool FileFind::IsDirectory() const {
    if (current_.type == DT_DIR) {
        return true;
    }
    if (current_.type != DT_LNK && current_.type != DT_UNKNOWN) {
        return false;
    }
    struct stat st {};
    return fstatat(FolderFd(), current_.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::string FileFind::GetFilePath() const {
    std::string path;
    path.reserve(prefix_.size() + current_.name.size());
    path.append(prefix_).append(current_.name);
    return path;
}

int FileFind::FolderFd() const {
    return dir_ != nullptr ? dirfd(dir_) : -1;
}

}  // namespace platform
