#pragma once

#include <dirent.h>
#include <fcntl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_id.h"

namespace platform {

// The directory separator the walk joins paths with.
inline constexpr char kPathSeparator = '/';

// One entry of a folder as its listing gives it. Most file systems tell the type there, so a
// folder, a file and a link are known apart without a further look at each.
struct FolderEntry {
    std::string_view name;
    unsigned char type = DT_UNKNOWN;  // DT_* of <dirent.h>; DT_UNKNOWN where the system is silent
    std::uint64_t ino = 0;            // the inode the entry names in its folder

    bool IsDots() const { return name == "." || name == ".."; }
};

// One open folder, and the listing of its entries in the order the system gives them, without
// sorting. Entries can be opened relative to the open folder, so no path is looked up again
// from the root, and depth is not limited by a path's length.
class FileFind {
  public:
    FileFind() = default;
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;
    // Moves the open folder and its listing so far; `other` is left closed.
    FileFind(FileFind&& other) noexcept;
    FileFind& operator=(FileFind&& other) noexcept;
    ~FileFind();

    // Opens the folder `name` of the open folder `atFd` (AT_FDCWD for a path); a link as the
    // last step is followed only when `followLink`. False when it cannot be opened as a
    // folder, with errno telling why. The listing buffer is only set up on the first
    // FindNextFile(), so a folder opened just to open its entries costs none.
    bool FindFile(int atFd, const char* name, bool followLink);
    // The folder at `folder`, a link to a folder included.
    bool FindFile(const std::string& folder) { return FindFile(AT_FDCWD, folder.c_str(), true); }
    // Fills `entry` with the next entry, valid until the next call or Close(). False at the end
    // of the listing with errno 0, and false with errno set when the listing fails.
    bool FindNextFile(FolderEntry& entry);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int FolderFd() const { return fd_; }
    // Identity of the open folder itself.
    FileId FolderId() const { return folderId_; }

  private:
    int fd_ = -1;
    DIR* dir_ = nullptr;  // owns fd_ once set up
    FileId folderId_;
};

}  // namespace platform
