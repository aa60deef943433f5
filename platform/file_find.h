#pragma once

#include <dirent.h>

#include <string>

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

    // Starts enumerating `folder`; false when it cannot be listed or holds no entry at all.
    bool FindFile(const std::string& folder);
    bool FindNextFile();

    // "." or "..".
    bool IsDots() const;
    // True for a directory, and for a link that leads to one.
    bool IsDirectory() const;
    // The folder's path and the entry's name joined by one separator.
    std::string GetFilePath() const;
    const char* GetFileName() const { return current_.name.c_str(); }

    // The open folder (valid between a successful FindFile() and destruction).
    int FolderFd() const;
    // Identity of the open folder itself.
    FileId FolderId() const { return folderId_; }

  private:
    struct Entry {
        std::string name;
        unsigned char type = DT_UNKNOWN;
    };

    bool ReadEntry(Entry& out);
    void Close();

    DIR* dir_ = nullptr;
    std::string folder_;
    FileId folderId_;
    Entry current_;
    Entry next_;
    bool hasNext_ = false;
};

}  // namespace platform
