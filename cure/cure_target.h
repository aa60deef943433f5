#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

#include "engine/matcher.h"
#include "platform/file_id.h"
#include "platform/file_ops.h"
#include "scan/scan_report.h"

// The file a cure works on, pinned as the scan examined it: its folder is reached as the walk
// reached it and must be the folder the walk listed, its entry is looked up there without
// following a link, and it counts only while it is the very file (same identity, size and times)
// that the scan opened, read again to its end. Every later step goes through these handles.
class CureTarget {
  public:
    // Whether the entry is the file the scan examined, and if not, why not.
    enum class Entry {
        Same,            // the file itself, open and read again to its end
        Gone,            // no such entry, or its folder is gone
        Replaced,        // another file (also under a reused inode number), a folder, a link
        FolderReplaced,  // the folder is not the one the scan listed, or a link leads to it
        Link,            // a symbolic link to the file: the scan followed it, a cure never does
        Changed,         // the same file, written to since the scan
        Unreadable,      // it could not be opened or read again: Error() tells why
        Unknown,         // the folder or the entry could not be looked at: Error() tells why
    };

    // The file `id` at `path`, reached as `origin` says; `followLinks` when the scan followed
    // links below the chosen folder.
    CureTarget(const std::string& path, const platform::FileId& id, const FileOrigin& origin,
               bool followLinks);

    Entry State() const { return entry_; }
    // The system's reason for Unreadable and Unknown.
    int Error() const { return error_; }
    // The file itself is open for reading.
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

    // The same file opened again for reading and writing; empty when that fails (errno tells
    // why) or when the entry has become another file in the meantime (errno 0).
    platform::UniqueFd OpenForUpdate() const;
    // Removes the entry if it is still the file.
    platform::RemoveResult Remove() const;

  private:
    void Pin(const std::string& path, const FileOrigin& origin, bool followLinks);
    bool OpenFolder(const std::string& path, const FileOrigin& origin, bool followLinks);
    // Ends the look-up; the system's reason is kept where the answer is no definite one.
    void Fail(Entry entry) {
        entry_ = entry;
        error_ = entry == Entry::Unreadable || entry == Entry::Unknown ? errno : 0;
    }

    platform::UniqueFd folder_;
    std::string name_;
    platform::FileId id_;
    platform::UniqueFd file_;
    std::int64_t size_ = -1;
    Entry entry_ = Entry::Unknown;
    int error_ = 0;
    engine::SignatureMatch found_;
};
