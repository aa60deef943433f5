#pragma once

#include <dirent.h>

#include <string>
#include <string_view>

#include "platform/file_id.h"

namespace platform {

// The directory separator the walk joins paths with.
inline constexpr char kPathSeparator = '/';

// Enumerates the entries of one folder, with the look-ahead contract the walk relies on:
// FindFile() makes the first entry ready, and each FindNextFile() makes the entry that the
// previous call delivered current, returning false when that one is the folder's last.
// The folder stays open for the object's lifetime, so its entries can be opened relative to it.
class FileFind {
  public:
    FileFind() = default;
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;
    ~FileFind();

    // Starts enumerating `folder` (links followed); false when it cannot be listed, with errno
    // telling why, or when it holds no entry at all.
    bool FindFile(const std::string& folder);
    // The same for the current entry of `parent`, opened relative to the parent's open folder:
    // no path is looked up again from the root, and depth is not limited by a path's length.
    // Its path is parent.GetFilePath().
    bool FindFile(const FileFind& parent);
    // Not to be called again once it has returned false.
    bool FindNextFile();

    // "." or "..".
    bool IsDots() const;
    // True for a directory, and for a link that leads to one.
    bool IsDirectory() const;
    // The folder's path and the entry's name joined by one separator (not doubled when the
    // folder's path already ends in one, as "/" does).
    std::string GetFilePath() const;
    const char* GetFileName() const { return current_.name.c_str(); }
    std::string_view FileName() const { return current_.name; }

    // The open folder (valid between a successful FindFile() and destruction).
    int FolderFd() const;
    // Identity of the open folder itself.
    FileId FolderId() const { return folderId_; }

  private:
    struct Entry {
        std::string name;
        unsigned char type = DT_UNKNOWN;
    };

    bool Open(int atFd, const char* name, std::string folder);
    bool ReadEntry(Entry& out);
    void Close();

    DIR* dir_ = nullptr;
    // The folder's path with its separator, the common start of every entry's path.
    std::string prefix_;
    FileId folderId_;
    Entry current_;
    Entry next_;
};

}  // namespace platform
