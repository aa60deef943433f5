#include "cure/cure_target.h"

#include <cerrno>

namespace {

// The whole content of an open file, read from its start; the descriptor's own offset is left
// alone.
engine::SignatureMatch LocateSignature(int fd) {
    std::int64_t offset = 0;
    return engine::LocateInStream([fd, &offset](std::uint8_t* dest, std::size_t size) {
        const auto got = platform::ReadUpTo(fd, {dest, size}, offset);
        if (!got) {
            return std::ptrdiff_t{-1};
        }
        offset += static_cast<std::int64_t>(*got);
        return static_cast<std::ptrdiff_t>(*got);
    });
}

CureTarget::Entry Missing() {
    return errno == ENOENT || errno == ENOTDIR ? CureTarget::Entry::Gone
                                               : CureTarget::Entry::Unknown;
}

}  // namespace

CureTarget::CureTarget(const std::string& path, const platform::FileId& id) : id_(id) {
    Pin(path);
}

void CureTarget::Pin(const std::string& path) {
    platform::PathParts parts = platform::SplitPath(path);
    name_ = std::move(parts.name);
    folder_ = platform::OpenFolder(parts.folder);
    if (!folder_) {
        entry_ = Missing();
        return;
    }
    const auto entry = platform::EntryStatus(folder_.get(), name_);
    if (!entry) {
        entry_ = Missing();
        return;
    }
    if (entry->id != id_) {
        const auto led = entry->link ? platform::LinkedStatus(folder_.get(), name_) : std::nullopt;
        entry_ = led && led->id == id_ ? Entry::Link : Entry::Replaced;
        return;
    }
    entry_ = Entry::Same;
    platform::UniqueFd file = platform::OpenEntry(folder_.get(), name_, platform::Access::Read);
    if (!file) {
        return;
    }
    // The entry may have been swapped between the look-up and the open.
    const auto opened = platform::StatusOf(file.get());
    if (!opened || opened->id != id_) {
        entry_ = Entry::Replaced;
        return;
    }
    file_ = std::move(file);
    size_ = opened->size;
    found_ = LocateSignature(file_.get());
}

bool CureTarget::HoldsVirusIn(int virusIndex, std::int64_t from, std::int64_t to) const {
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
        return platform::UniqueFd();
    }
    return file;
}

platform::RemoveResult CureTarget::Remove() const {
    return platform::RemoveAt(folder_.get(), name_, id_);
}
