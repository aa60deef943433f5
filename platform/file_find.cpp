#include "platform/file_find.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const dirent* entry = readdir(dir_);
    if (entry == nullptr) {
        return false;
    }
    out.name = entry->d_name;
    out.type = entry->d_type;
    return true;
}

bool FileFind::FindFile(const std::string& folder) {
    Close();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || (dir_ = fdopendir(fd)) == nullptr) {
        close(fd);
        return false;
    }
    folder_ = folder;
    folderId_ =
        FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    hasNext_ = ReadEntry(next_);
    if (!hasNext_) {
        Close();
    }
    return hasNext_;
}

bool FileFind::FindNextFile() {
    current_ = std::move(next_);
    hasNext_ = dir_ != nullptr && ReadEntry(next_);
    return hasNext_;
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
    std::string path = folder_;
    if (path.empty() || path.back() != kPathSeparator) {
        path += kPathSeparator;
    }
    path += current_.name;
    return path;
}

int FileFind::FolderFd() const {
    return dir_ != nullptr ? dirfd(dir_) : -1;
}

}  // namespace platform
