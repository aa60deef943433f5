/*
 * Reaches a file that the scan reported, checks that it is still that file, and searches it again
 * for a signature. The constructor runs the whole chain: Pin calls OpenFolder, looks up the entry,
 * opens it, compares identity and stamp, then reads the content; the first step that fails sets
 * entry_ and ends the chain. file_ and size_ are filled only after every step has passed, so an
 * open file_ and Entry::Same go together. OpenForUpdate and Remove start from folder_, name_ and
 * id_, not from the path.
 */
#include "cure/cure_target.h"

#include <algorithm>
#include <cerrno>

#include "engine/scan_file.h"
#include "platform/file_stamp.h"

namespace {

// The whole content of an open file, read from its start; the descriptor's own offset is left
// alone. `error` receives the reason when a read fails.
engine::SignatureMatch LocateSignature(int fd, int& error) {
    std::int64_t offset = 0;
    return engine::LocateInStream([fd, &offset, &error](std::uint8_t* dest, std::size_t size) {
        const auto got = platform::ReadUpTo(fd, {dest, size}, offset);
        if (!got) {
            // Saved at once, because later calls may overwrite errno before the caller gets to use
            // it.
            error = errno;
            return std::ptrdiff_t{-1};
        }
        offset += static_cast<std::int64_t>(*got);
        return static_cast<std::ptrdiff_t>(*got);
    });
}

// Only a definite "not there" makes an entry gone; any other failure leaves it unknown.
CureTarget::Entry Missing() {
    return errno == ENOENT ? CureTarget::Entry::Gone : CureTarget::Entry::Unknown;
}

}  // namespace

CureTarget::CureTarget(const std::string& path, const platform::FileId& id,
                       const FileOrigin& origin, bool followLinks)
    : id_(id) {
    Pin(path, origin, followLinks);
}

bool CureTarget::OpenFolder(const std::string& path, const FileOrigin& origin, bool followLinks) {
    // With "/data/sub/a.exe" and a root length of 5, top is "/data", folderEnd is 10 and the part
    // walked below top is "/sub/". The root is clamped because substr throws on a start past the
    // end, and the length falls to 0 where the root reaches past the folder, since the unsigned
    // difference would wrap.
    const std::size_t root = std::min<std::size_t>(origin.rootLength, path.size());
    const platform::PathParts parts = platform::SplitPath(path);
    name_ = parts.name;
    const std::size_t folderEnd = path.size() - name_.size();
    const std::string top = root == 0 ? "." : path.substr(0, root);
    folder_ = platform::OpenFolderBelow(
        top, std::string_view(path).substr(root, folderEnd > root ? folderEnd - root : 0),
        followLinks);
    if (!folder_) {
        if (errno == ELOOP || errno == ENOTDIR) {
            Fail(Entry::FolderReplaced);
        } else {
            Fail(Missing());
        }
        return false;
    }
    const auto folder = platform::StatusOf(folder_.get());
    if (!folder) {
        Fail(Entry::Unknown);
        return false;
    }
    if (folder->id != origin.folder) {
        entry_ = Entry::FolderReplaced;
        return false;
    }
    return true;
}

void CureTarget::Pin(const std::string& path, const FileOrigin& origin, bool followLinks) {
    if (!OpenFolder(path, origin, followLinks)) {
        return;
    }
    const auto entry = platform::EntryStatus(folder_.get(), name_);
    if (!entry) {
        Fail(Missing());
        return;
    }
    if (entry->id != id_) {
        // A link has an identity of its own, so it fails the comparison even when it leads to the
        // file; one more look through it tells Link from Replaced.
        const auto led = entry->link ? platform::LinkedStatus(folder_.get(), name_) : std::nullopt;
        entry_ = led && led->id == id_ ? Entry::Link : Entry::Replaced;
        return;
    }
    platform::UniqueFd file = platform::OpenEntry(folder_.get(), name_, platform::Access::Read);
    if (!file) {
        Fail(Entry::Unreadable);
        return;
    }
    // The entry may have been swapped between the look-up and the open, and an inode number
    // freed since the scan may now belong to another file.
    const auto opened = platform::Examine(file.get());
    if (!opened) {
        Fail(Entry::Unreadable);
        return;
    }
    if (opened->id != id_ || !opened->regular) {
        entry_ = Entry::Replaced;
        return;
    }
    switch (platform::CompareVersions(origin.stamp, opened->stamp)) {
        case platform::Version::Same:
            break;
        case platform::Version::Changed:
            entry_ = Entry::Changed;
            return;
        case platform::Version::Another:
            entry_ = Entry::Replaced;
            return;
    }
    found_ = LocateSignature(file.get(), error_);
    // error_ already holds the errno of the failed read, so Fail, which would take the current
    // errno, is not used here.
    if (found_.result == SCAN_ACCESS_ERROR) {
        entry_ = Entry::Unreadable;
        return;
    }
    file_ = std::move(file);
    size_ = opened->stamp.size;
    entry_ = Entry::Same;
}

bool CureTarget::HoldsVirusIn(int virusIndex, std::int64_t from, std::int64_t to) const {
    // The end is exclusive: for a 733-byte body in a 1000-byte file the range is [267, 1000), and
    // a signature beginning at 266 does not count.
    const auto at = static_cast<std::int64_t>(found_.offset);
    return IsOpen() && found_.result == virusIndex && from <= at && at < to;
}

platform::UniqueFd CureTarget::OpenForUpdate() const {
    platform::UniqueFd file =
        platform::OpenEntry(folder_.get(), name_, platform::Access::ReadWrite);
    if (!file) {
        return file;
    }
    const auto opened = platform::StatusOf(file.get());
    if (!opened || opened->id != id_) {
        // Zero tells InPlacePatch::Finish that the entry is another file, not that the system
        // refused.
        errno = opened ? 0 : errno;
        return platform::UniqueFd();
    }
    return file;
}

platform::RemoveResult CureTarget::Remove() const {
    return platform::RemoveAt(folder_.get(), name_, id_);
}
