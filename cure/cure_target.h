#pragma once

#include <cstdint>
#include <string>

#include "platform/file_id.h"
#include "platform/file_ops.h"

// The file a cure works on, pinned as the scan examined it: its folder is held open, its entry
// is looked up there without following a link, and it counts only while it is the very file
// (same identity) that the scan opened. Every later step goes through these handles.
class CureTarget {
  public:
    CureTarget(const std::string& path, const platform::FileId& id);

    // The entry is no longer the file the scan examined: another file, a link, a folder.
    bool Replaced() const { return replaced_; }
    // The file itself is open for reading (it may also be gone, or unreadable).
    bool IsOpen() const { return static_cast<bool>(file_); }
    // Whether the open file still holds the signature of `virusIndex`.
    bool HoldsVirus(int virusIndex) const;
    // The file's size in bytes, or -1 when it could not be opened.
    std::int64_t Size() const { return size_; }

    int Fd() const { return file_.get(); }
    int FolderFd() const { return folder_.get(); }
    const std::string& Name() const { return name_; }
    const platform::FileId& Id() const { return id_; }

    // The same file opened again for reading and writing; empty when that fails or when the
    // entry has become another file in the meantime.
    platform::UniqueFd OpenForUpdate() const;
    // Removes the entry if it is still the file.
    platform::RemoveResult Remove() const;

  private:
    platform::UniqueFd folder_;
    std::string name_;
    platform::FileId id_;
    platform::UniqueFd file_;
    std::int64_t size_ = -1;
    bool replaced_ = false;
};
