#pragma once

#include <cstdint>
#include <string>

#include "engine/matcher.h"
#include "platform/file_id.h"
#include "platform/file_ops.h"

// The file a cure works on, pinned as the scan examined it: its folder is held open, its entry
// is looked up there without following a link, and it counts only while it is the very file
// (same identity) that the scan opened. Every later step goes through these handles.
class CureTarget {
  public:
    // Why the entry is not the file the scan examined, if it is not.
    enum class Entry {
        Same,      // the file itself (it may still be unreadable)
        Gone,      // no such entry, or its folder is gone
        Replaced,  // another file, a folder, a link to another file
        Link,      // a symbolic link to the file: the scan followed it, a cure never does
        Unknown,   // the folder or the entry could not be looked at
    };

    CureTarget(const std::string& path, const platform::FileId& id);

    Entry State() const { return entry_; }
    // The file itself is open for reading (it may also be gone, or unreadable).
    bool IsOpen() const { return static_cast<bool>(file_); }
    // The signature that the open file holds now, and where it begins.
    const engine::SignatureMatch& Found() const { return found_; }
    // Whether the signature found now is that of `virusIndex` and begins in [from, to).
    bool HoldsVirusIn(int virusIndex, std::int64_t from, std::int64_t to) const;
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
    void Pin(const std::string& path);

    platform::UniqueFd folder_;
    std::string name_;
    platform::FileId id_;
    platform::UniqueFd file_;
    std::int64_t size_ = -1;
    Entry entry_ = Entry::Unknown;
    engine::SignatureMatch found_;
};
