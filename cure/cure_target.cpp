#include "cure/cure_target.h"

#include "engine/scan_file.h"

CureTarget::CureTarget(const std::string& path, const platform::FileId& id) : id_(id) {
    platform::PathParts parts = platform::SplitPath(path);
    name_ = std::move(parts.name);
    folder_ = platform::OpenFolder(parts.folder);
    if (!folder_) {
        return;
    }
    const auto entry = platform::EntryStatus(folder_.get(), name_);
    if (!entry) {
        return;
    }
    if (entry->id != id_) {
        replaced_ = true;
        return;
    }
    platform::UniqueFd file = platform::OpenEntry(folder_.get(), name_, platform::Access::Read);
    if (!file) {
        return;
    }
    // The entry may have been swapped between the look-up and the open.
    const auto opened = platform::StatusOf(file.get());
    if (!opened || opened->id != id_) {
        replaced_ = true;
        return;
    }
    file_ = std::move(file);
    size_ = opened->size;
}

bool CureTarget::HoldsVirus(int virusIndex) const {
    return IsOpen() && ScanDescriptor(file_.get()) == virusIndex;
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
