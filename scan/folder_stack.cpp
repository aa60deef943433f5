/*
 * Keeps a depth-first walk's state in step across three members: levels_, the shared path_ and
 * lowestOpen_, the boundary between closed and open handles. Open() must succeed first; then
 * Next() draws entries, Push() adds a level and its name, and Pop() removes both. Push() may close
 * a shallow level after storing its remaining entries, and Pop() opens that level again before the
 * walk returns to it, while Next() goes on from the stored entries.
 */
#include "scan/folder_stack.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/file_system_type.h"

std::size_t FolderStack::OpenRoom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return kMaxOpen;
    }
    // A limit of 20 leaves 4. A limit of 10 gives 0 instead of wrapping round, and the constructor
    // then raises it to kMinOpen.
    const rlim_t room = limit.rlim_cur > kHeadroom ? limit.rlim_cur - kHeadroom : 0;
    return static_cast<std::size_t>(std::min<rlim_t>(room, SIZE_MAX));
}

FolderStack::FolderStack(bool followLinks, bool oneFileSystem, std::size_t maxOpen)
    : followLinks_(followLinks),
      oneFileSystem_(oneFileSystem),
      maxOpen_(std::clamp(maxOpen != 0 ? maxOpen : OpenRoom(), kMinOpen, kMaxOpen)),
      entered_(followLinks ? std::make_shared<EnteredFolders>() : nullptr) {}

bool FolderStack::Open(const std::string& folder) {
    Level& top = levels_.emplace_back();
    if (!top.find.FindFile(folder)) {
        // Saved because destroying the level may overwrite errno, which tells the caller why the
        // open failed.
        const int error = errno;
        levels_.pop_back();
        errno = error;
        return false;
    }
    top.id = top.find.FolderId();
    // Only the inode property is kept: a chosen folder on a pseudo file system is still walked,
    // while Push() skips one reached from another file system.
    top.entryInodesExact =
        platform::KindOfFileSystem(top.find.FolderFd(), top.id.dev).entryInodesExact;
    // Exactly one separator before each name, however many the folder's path ends with.
    path_ = folder;
    // "/home//" becomes "/home/", while "/" stays as it is.
    while (path_.size() > 1 && path_.back() == platform::kPathSeparator &&
           path_[path_.size() - 2] == platform::kPathSeparator) {
        path_.pop_back();
    }
    if (path_.empty() || path_.back() != platform::kPathSeparator) {
        path_ += platform::kPathSeparator;
    }
    top.pathEnd = path_.size();
    if (followLinks_) {
        entered_->Insert(top.id);
    }
    return true;
}

void FolderStack::Open(Subtree subtree) {
    Level& top = levels_.emplace_back();
    top.find = std::move(subtree.find);
    top.id = subtree.id;
    top.entryInodesExact = subtree.entryInodesExact;
    path_ = std::move(subtree.path);
    top.pathEnd = path_.size();
    above_ = std::move(subtree.above);
    entered_ = std::move(subtree.entered);
}

FolderStack::Subtree FolderStack::DetachInnermost() {
    Level& inner = levels_.back();
    // The path is copied before Pop() shortens path_ and destroys the level that `inner` refers
    // to.
    Subtree subtree{std::move(inner.find),          inner.id, inner.entryInodesExact,
                    path_.substr(0, inner.pathEnd), above_,   entered_};
    // Added behind the folders already in above_, so a subtree handed on repeatedly still knows
    // its ancestors up to the chosen folder.
    for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
        subtree.above.push_back(levels_[i].id);
    }
    Pop();
    return subtree;
}

bool FolderStack::Next(platform::FolderEntry& entry) {
    Level& top = levels_.back();
    if (top.readAhead) {
        if (top.nextRest == top.rest.size()) {
            return false;
        }
        const StoredEntry& stored = top.rest[top.nextRest++];
        entry.name = stored.name;
        entry.type = stored.type;
        entry.ino = stored.ino;
        return true;
    }
    if (top.find.FindNextFile(entry)) {
        return true;
    }
    top.listingError = errno;
    return false;
}

bool FolderStack::IsOnWalkPath(const platform::FileId& id) const {
    // The last level is left out: Push() has already added the folder being tested, which would
    // otherwise match itself.
    return std::any_of(levels_.begin(), levels_.end() - 1,
                       [&id](const Level& level) { return level.id == id; }) ||
           std::find(above_.begin(), above_.end(), id) != above_.end();
}

FolderStack::Enter FolderStack::Push(std::string_view name, bool throughLink) {
    const std::size_t parent = levels_.size() - 1;
    Level& child = levels_.emplace_back();
    if (!OpenChild(child, name, throughLink)) {
        const int error = errno;
        levels_.pop_back();
        errno = error;
        return Enter::Unlistable;
    }
    child.id = child.find.FolderId();
    if (oneFileSystem_ && child.id.dev != levels_.front().id.dev) {
        levels_.pop_back();
        return Enter::Skipped;
    }
    // A file system is the same as its parent's on the same device; only a mount point needs
    // a look.
    platform::FileSystemKind kind{false, levels_[parent].entryInodesExact};
    if (child.id.dev != levels_[parent].id.dev) {
        kind = platform::KindOfFileSystem(child.find.FolderFd(), child.id.dev);
    }
    child.entryInodesExact = kind.entryInodesExact;
    // Insert() also records the folder, so it runs last: one skipped as pseudo or as on another
    // file system is not marked as entered.
    if (kind.pseudo || (followLinks_ ? !entered_->Insert(child.id) : IsOnWalkPath(child.id))) {
        levels_.pop_back();
        return Enter::Skipped;
    }
    child.throughLink = throughLink;
    child.firstInParent = !levels_[parent].enteredSubfolder;
    levels_[parent].enteredSubfolder = true;
    path_.append(name).push_back(platform::kPathSeparator);
    child.pathEnd = path_.size();
    // Counts the open levels plus the chosen folder. With maxOpen_ 3, four levels and lowestOpen_
    // 1, that is 4 - 1 + 1 = 4, so level 1 is closed.
    if (levels_.size() - lowestOpen_ + 1 > maxOpen_) {
        CloseShallowest(parent);
    }
    return Enter::Entered;
}

bool FolderStack::OpenChild(Level& child, std::string_view name, bool throughLink) {
    // The child is already the last level, so its parent is the one before it.
    const int parentFd = levels_[levels_.size() - 2].find.FolderFd();
    // The name as the system wants it, zero-terminated.
    const std::string zName(name);
    for (;;) {
        // Each retry first closes one more level above the parent, whose handle the open needs, so
        // the loop ends. When none is left to close, errno still holds the failed open's reason.
        if (child.find.FindFile(parentFd, zName.c_str(), throughLink)) {
            return true;
        }
        // Out of handles (others of this process hold them too): free one of ours and retry.
        if ((errno != EMFILE && errno != ENFILE) || !CloseShallowest(levels_.size() - 2)) {
            return false;
        }
    }
}

// Closes one level with an index under `below`. Since lowestOpen_ is at least 1, the chosen folder
// is never taken.
bool FolderStack::CloseShallowest(std::size_t below) {
    if (lowestOpen_ >= below) {
        return false;
    }
    ReadAheadAndClose(levels_[lowestOpen_]);
    ++lowestOpen_;
    return true;
}

int FolderStack::HandleOf(const platform::FileId& id) const {
    for (std::size_t i = levels_.size(); i-- > 0;) {
        if (levels_[i].id == id) {
            return levels_[i].find.FolderFd();
        }
    }
    return -1;
}

void FolderStack::ReadAheadAndClose(Level& level) {
    // A level that Pop() opened again still has its entries in `rest`; reading the new handle
    // would list them a second time.
    if (!level.readAhead) {
        platform::FolderEntry entry;
        while (level.find.FindNextFile(entry)) {
            if (!entry.IsDots()) {
                level.rest.push_back({std::string(entry.name), entry.type, entry.ino});
            }
        }
        // Taken before Close(), which could change errno.
        level.listingError = errno;
        level.readAhead = true;
    }
    level.find.Close();
}

void FolderStack::Pop() {
    // Must come before the level is removed, because Reopen() may go through its handle. With five
    // levels and lowestOpen_ 4, level 3 is opened again through level 4.
    if (PopOpensParent()) {
        const std::size_t parent = levels_.size() - 2;
        if (!Reopen(parent)) {
            Level& level = levels_[parent];
            // Skips the stored entries, so Next() ends at once. A mismatched identity may leave
            // errno at 0, hence EIO, so the loss is still reported.
            level.nextRest = level.rest.size();
            level.listingError = errno != 0 ? errno : EIO;
        }
        lowestOpen_ = parent;
    }
    levels_.pop_back();
    if (!levels_.empty()) {
        path_.resize(levels_.back().pathEnd);
        // Keeps the boundary within the remaining levels but at least 1: when only the chosen
        // folder is left, min(1, 0) gives 0, which is raised to 1.
        lowestOpen_ = std::max<std::size_t>(1, std::min(lowestOpen_, levels_.size() - 1));
    }
}

// The folder's own subfolder leads back to it through "..", unless the walk came down through
// a link, or the tree was changed meanwhile; the identity tells.
bool FolderStack::Reopen(std::size_t index) {
    Level& level = levels_[index];
    const Level& below = levels_[index + 1];
    if (!below.throughLink && below.find.IsOpen() &&
        level.find.FindFile(below.find.FolderFd(), "..", false) &&
        level.find.FolderId() == level.id) {
        return true;
    }
    return ReopenFromTop(index);
}

// Opens every level from the chosen folder down to `index` again, checking each one's identity.
bool FolderStack::ReopenFromTop(std::size_t index) {
    // Two handles suffice, used in turn: each step opens relative to the previous one, which must
    // stay open until then. The last step opens into the level itself.
    platform::FileFind hops[2];
    int at = levels_[0].find.FolderFd();
    for (std::size_t i = 1; i <= index; ++i) {
        platform::FileFind& step = i == index ? levels_[index].find : hops[i % 2];
        const std::string name(NameOf(i));
        if (!step.FindFile(at, name.c_str(), levels_[i].throughLink) ||
            step.FolderId() != levels_[i].id) {
            levels_[index].find.Close();
            return false;
        }
        at = step.FolderFd();
    }
    return true;
}

std::string_view FolderStack::NameOf(std::size_t index) const {
    // Needs an index of at least 1. In "/a/bc/" with pathEnd 1, 3 and 6, index 2 starts at 3 and
    // takes 6 - 1 - 3 = 2 characters, "bc".
    const std::size_t begin = levels_[index - 1].pathEnd;
    return std::string_view(path_).substr(begin, levels_[index].pathEnd - 1 - begin);
}

std::string FolderStack::PathOf(std::string_view name) const {
    std::string path;
    path.reserve(path_.size() + name.size());
    path.append(path_).append(name);
    return path;
}

std::string FolderStack::Path() const {
    // Drops the final separator, "/home/" giving "/home", except for the root, whose path is
    // nothing else.
    const std::size_t end = levels_.back().pathEnd;
    return path_.substr(0, end > 1 ? end - 1 : end);
}
