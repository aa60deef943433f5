#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/file_find.h"
#include "platform/file_id.h"

// The folders of a walk, from the chosen one down to the one being listed.
//
// However deep the tree, only a bounded number of them is held open: when one more would pass
// the bound, the shallowest open folder below the chosen one reads the rest of its entries into
// memory and closes its handle, and it is opened again, relative to its subfolder or to the
// chosen folder, when the walk comes back to it. Memory stays linear in the depth: each level
// keeps its own name once, in one path shared by all levels, and its identity.
//
// The bound follows the process's limit on open files, so that a walk under a tight limit
// leaves descriptors for the file it scans and for the rest of the process. Others may take
// descriptors all the same: a folder that cannot be opened for want of one frees one of the
// walk's and is tried again, and the caller can do the same for its files (CloseShallowest()).
//
// A walk can hand the folder it has just entered to another walk (DetachInnermost), which
// walks the tree below it as this one would have: several threads can share one tree.
class FolderStack {
    struct IdHash {
        std::size_t operator()(const platform::FileId& id) const {
            return std::hash<std::uint64_t>()(id.ino * 0x9E3779B97F4A7C15ULL ^ id.dev);
        }
    };

  public:
    // Every folder entered so far by the walks that share a tree, kept when links are followed
    // so that each is entered once.
    class EnteredFolders {
      public:
        // False when `id` was entered before.
        bool Insert(const platform::FileId& id) {
            const std::lock_guard lock(mutex_);
            return ids_.insert(id).second;
        }

      private:
        std::mutex mutex_;
        std::unordered_set<platform::FileId, IdHash> ids_;
    };

    // A folder a walk has entered and handed on, open, with what the walk knew above it.
    struct Subtree {
        platform::FileFind find;
        platform::FileId id;
        bool entryInodesExact = false;
        std::string path;  // its full path, with a separator at the end
        // The folders from the chosen one down to its parent: a folder among them is not
        // entered again below it.
        std::vector<platform::FileId> above;
        std::shared_ptr<EnteredFolders> entered;
    };

    // At most this many folders are held open at once (the chosen one included), however high
    // the limit on open files.
    static constexpr std::size_t kMaxOpen = 64;
    // Descriptors below the limit left to the rest of the process: stdin, stdout and stderr;
    // the window's own, seven at rest (its display connection and event-loop wake-ups), or the
    // command line's one wake-up descriptor; the folder a walk opens before it closes the
    // shallowest; the file being scanned; and room for what a window opens while the scan runs.
    static constexpr std::size_t kHeadroom = 16;
    // The fewest folders the walk holds open whatever the limit: the chosen one, the folder
    // being listed and its parent.
    static constexpr std::size_t kMinOpen = 3;

    // The folders that walks may hold open between them under the process's limit on open
    // files.
    static std::size_t OpenRoom();

    // `oneFileSystem`: folders on another file system than the chosen one are skipped.
    // At most `maxOpen` folders are held open (kMinOpen .. kMaxOpen; 0: as many as OpenRoom()),
    // so that walks that share a tree can share the limit.
    FolderStack(bool followLinks, bool oneFileSystem, std::size_t maxOpen = 0);

    // Opens the chosen folder, a link to one included. False when it cannot be opened.
    bool Open(const std::string& folder);
    // Walks `subtree` as the folder below which everything is walked, as the walk that handed
    // it on would have walked it.
    void Open(Subtree subtree);
    // Hands on the innermost folder, just entered, and leaves it as if it had been walked.
    Subtree DetachInnermost();
    // Whether the innermost folder is the first that the walk entered in the folder above it.
    bool InnermostIsFirstInParent() const { return levels_.back().firstInParent; }
    bool Empty() const { return levels_.empty(); }
    // Whether links to folders and files below the chosen folder are followed.
    bool FollowsLinks() const { return followLinks_; }

    // The next entry of the innermost folder, valid until the next call of any member. False
    // once it has no more, or when the rest of its entries could not be listed (ListingError).
    bool Next(platform::FolderEntry& entry);
    // Why the rest of the innermost folder's entries could not be listed: an errno, 0 if they
    // could.
    int ListingError() const { return levels_.back().listingError; }

    enum class Enter {
        Entered,     // the folder is now the innermost one
        Skipped,     // nothing to walk there: see Push()
        Unlistable,  // it cannot be opened (errno tells why)
    };
    // Enters the subfolder `name` of the innermost folder; `throughLink` when the entry is a
    // link to it, to be followed. A folder that is already on the walk path (or, when links are
    // followed, one entered before in this walk) is skipped, as is one on a pseudo file system
    // (proc, sysfs and the like) reached from another file system, and one on another file
    // system than the chosen folder when the walk keeps to one.
    Enter Push(std::string_view name, bool throughLink);
    // Closes the shallowest open folder above the innermost one, to give a descriptor back to a
    // process that ran out of them. False when none is open but the chosen and the innermost.
    bool CloseShallowest() { return CloseShallowest(levels_.size() - 1); }
    // Whether Pop() opens the folder above the innermost one again, and so needs a descriptor.
    bool PopOpensParent() const { return levels_.size() >= 3 && levels_.size() - 2 < lowestOpen_; }
    // Leaves the innermost folder. If the folder above had been closed and cannot be opened
    // again, its remaining entries are dropped and it reports a ListingError().
    void Pop();

    // The handle of the folder `id` on the walk path while the walk holds it open, or -1.
    int HandleOf(const platform::FileId& id) const;
    // The innermost folder's handle and identity.
    int Fd() const { return levels_.back().find.FolderFd(); }
    platform::FileId Id() const { return levels_.back().id; }
    // Whether the inodes its entries name are those of the files themselves.
    bool EntryInodesExact() const { return levels_.back().entryInodesExact; }
    // Full path of the entry `name` of the innermost folder.
    std::string PathOf(std::string_view name) const;
    // Full path of the innermost folder.
    std::string Path() const;
    // The length of the chosen folder's part of every path, its separator included.
    std::size_t RootLength() const { return levels_.front().pathEnd; }

  private:
    struct StoredEntry {
        std::string name;
        unsigned char type;
        std::uint64_t ino;
    };
    struct Level {
        platform::FileFind find;  // closed while its entries wait in `rest`
        bool readAhead = false;   // its entries come from `rest` now
        std::vector<StoredEntry> rest;
        std::size_t nextRest = 0;
        int listingError = 0;
        bool throughLink = false;
        bool entryInodesExact = false;
        bool enteredSubfolder = false;  // the walk has entered a folder of it
        bool firstInParent = false;     // the first folder the walk entered in its parent
        platform::FileId id;
        std::size_t pathEnd = 0;  // path_ up to and including this folder's separator
    };
    bool IsOnWalkPath(const platform::FileId& id) const;
    bool OpenChild(Level& child, std::string_view name, bool throughLink);
    bool CloseShallowest(std::size_t below);
    void ReadAheadAndClose(Level& level);
    bool Reopen(std::size_t index);
    bool ReopenFromTop(std::size_t index);
    std::string_view NameOf(std::size_t index) const;

    const bool followLinks_;
    const bool oneFileSystem_;
    // The number of folders held open at most, kMinOpen .. kMaxOpen.
    const std::size_t maxOpen_;
    std::deque<Level> levels_;
    // Levels 1 .. lowestOpen_ - 1 are closed, lowestOpen_ .. the innermost open; the chosen
    // folder (level 0) stays open for the whole walk.
    std::size_t lowestOpen_ = 1;
    std::string path_;
    // The folders above the top one, when it was handed on by another walk.
    std::vector<platform::FileId> above_;
    // Every folder entered in this walk and in those it shares the tree with, kept when links
    // are followed.
    std::shared_ptr<EnteredFolders> entered_;
};
