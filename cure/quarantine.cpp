/*
 * Moves a file out of its folder into a quarantine folder, lists what is held there, puts a file
 * back or empties the folder. An item is two entries sharing one id, the text record and the file
 * itself. Going in, the record is written and synced before the file moves, and is dropped again
 * if the file does not stay; coming out, the record goes last, once the file is back. A rename is
 * tried first where it can serve, and a copy takes over across file systems. Several branches read
 * errno straight after a platform call, so no other call may come between.
 */
#include "cure/quarantine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

#include "platform/quarantine_store.h"

namespace {

constexpr std::uint32_t kFolderMode = 0700;
// Read and write for the owner, and never executable: a file of the quarantine cannot be
// started by accident, nor is it named as a program.
constexpr std::uint32_t kStoredMode = 0600;
constexpr std::string_view kRecordSuffix = ".record";
constexpr std::string_view kStoredSuffix = ".bin";
// One mebibyte, the bound ReadWhole applies before it allocates a buffer of the size the file
// claims.
constexpr std::int64_t kLongestRecord = 1 << 20;

std::string RecordName(const std::string& id) {
    return id + std::string(kRecordSuffix);
}
std::string StoredName(const std::string& id) {
    return id + std::string(kStoredSuffix);
}

// The second and a random tail: short enough to be typed, and made unique by the exclusive
// creation of the record.
std::string NewId(std::int64_t time) {
    // Seeded once per thread, so calls on several threads share no generator state and need no
    // lock.
    static thread_local std::mt19937 random{std::random_device{}()};
    char tail[16];
    std::snprintf(tail, sizeof tail, "%06x", static_cast<unsigned>(random() & 0xFFFFFF));
    // A time of 1700000000123456789 and a random value of 0xab give "1700000000-0000ab"; the
    // padding to six digits keeps ids of the same second equally long.
    return std::to_string(time / 1'000'000'000) + "-" + tail;
}

// Writes the record under a new id and makes it last through a crash; false when it cannot.
bool WriteNewRecord(int store, QuarantineRecord& record) {
    // The text does not contain the id, so it is formatted once and serves whichever attempt
    // succeeds.
    const std::string text = FormatRecord(record);
    for (int attempt = 0; attempt < 100; ++attempt) {
        record.id = NewId(record.time);
        const platform::UniqueFd file =
            platform::CreateExclusive(store, RecordName(record.id), kStoredMode);
        if (!file) {
            // Only a taken name is worth another id; any other error would most likely recur, so
            // it ends the loop at once.
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        // The file's sync makes the content last and the folder's sync makes its name last. Both
        // must succeed before the caller may move anything.
        if (platform::WriteAt(
                file.get(), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0) &&
            platform::Sync(file.get()) && platform::Sync(store)) {
            return true;
        }
        platform::RemoveEntry(store, RecordName(record.id));
        return false;
    }
    return false;
}

// The file left its place by a rename: it is kept from running, and both folders are synced.
platform::RemoveResult Moved(int store, const std::string& stored, int from) {
    // The mode is changed through a descriptor of the stored entry. Failing to open it does not
    // change the result, since the file has already left its place.
    if (const platform::UniqueFd file =
            platform::OpenEntry(store, stored, platform::Access::Read)) {
        platform::SetMode(file.get(), kStoredMode);
    }
    platform::Sync(store);
    platform::Sync(from);
    return platform::RemoveResult::Removed;
}

// Where the file cannot be renamed into the quarantine (another file system, or other names
// of it that must keep their mode): a copy is made complete under a temporary name, then
// takes the stored name, and only then is the original removed.
platform::RemoveResult CopyThenRemove(int store, const std::string& stored,
                                      const CureTarget& target) {
    std::string temporary;
    const platform::UniqueFd copy = platform::CreateTemporary(store, temporary);
    if (!copy) {
        return platform::RemoveResult::Failed;
    }
    // The content is synced before the rename, so the stored name never stands for a half-written
    // copy, even after a crash.
    if (!platform::CopyContent(target.Fd(), copy.get()) || !platform::Sync(copy.get()) ||
        !platform::RenameAt(store, temporary, stored)) {
        platform::RemoveEntry(store, temporary);
        return platform::RemoveResult::Failed;
    }
    platform::Sync(store);
    // The copy's name is synced by now, so a crash from here on leaves the original, the copy or
    // both.
    const platform::RemoveResult removed =
        platform::RemoveAt(target.FolderFd(), target.Name(), target.Id());
    if (removed != platform::RemoveResult::Removed) {
        // The original was not removed, so the copy goes; the caller then drops the record, and no
        // trace of the attempt stays listed.
        platform::RemoveEntry(store, stored);
        return removed;
    }
    platform::Sync(target.FolderFd());
    return removed;
}

// Returns nothing for an entry that cannot be opened, is not a regular file, exceeds the limit or
// cannot be read in full; ListQuarantine treats all of these as an unreadable record.
std::optional<std::string> ReadWhole(int store, const std::string& name) {
    const platform::UniqueFd file = platform::OpenEntry(store, name, platform::Access::Read);
    const auto status = file ? platform::StatusOf(file.get()) : std::nullopt;
    if (!status || !status->regular || status->size > kLongestRecord) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(status->size), '\0');
    if (!platform::ReadAt(file.get(), {reinterpret_cast<std::uint8_t*>(text.data()), text.size()},
                          0)) {
        return std::nullopt;
    }
    return text;
}

// The name must be longer than the suffix: a file called just ".record" would otherwise yield an
// empty id.
bool EndsWith(const std::string& name, std::string_view suffix) {
    return name.size() > suffix.size() && name.ends_with(suffix);
}

}  // namespace

platform::RemoveResult MoveIntoQuarantine(const std::string& folder, const CureTarget& target,
                                          const std::string& path, const std::string& virus) {
    const auto seen = platform::DetailsOf(target.FolderFd(), target.Name());
    if (!seen) {
        return platform::RemoveResult::Failed;
    }
    // Checked before the quarantine folder is made, so a replaced file leaves nothing behind
    // there.
    if (seen->id != target.Id()) {
        return platform::RemoveResult::OtherFile;
    }
    const platform::UniqueFd store = platform::OpenOrMakeFolder(folder, kFolderMode);
    if (!store) {
        return platform::RemoveResult::Failed;
    }
    QuarantineRecord record;
    // Made absolute now, because a later restore may run from another current folder.
    record.path = platform::AbsolutePath(path);
    record.time = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    record.virus = virus;
    record.file = seen->id;
    record.size = seen->size;
    record.modified = seen->modified;
    record.mode = seen->mode;
    // This also sets record.id, from which the stored name below is built. The details were taken
    // before the move, so the mode kept is the original one and not the mode given to stored
    // files.
    if (!WriteNewRecord(store.get(), record)) {
        return platform::RemoveResult::Failed;
    }
    const std::string stored = StoredName(record.id);
    platform::RemoveResult result = platform::RemoveResult::Failed;
    // With more than one link, a rename would carry along an inode that other names share, and the
    // mode change in Moved would reach them too.
    if (seen->links == 1 &&
        platform::MoveEntry(target.FolderFd(), target.Name(), store.get(), stored)) {
        // The rename goes by name, so the identity is checked again on what actually arrived.
        const auto arrived = platform::DetailsOf(store.get(), stored);
        if (arrived && arrived->id == target.Id()) {
            return Moved(store.get(), stored, target.FolderFd());
        }
        // Another file took the name between the look and the rename: it goes back. Should
        // its place be taken again, it stays here with the record, to be restored by hand.
        if (!platform::MoveEntry(store.get(), stored, target.FolderFd(), target.Name())) {
            return platform::RemoveResult::OtherFile;
        }
        result = platform::RemoveResult::OtherFile;
    } else if (seen->links > 1 || errno == EXDEV) {
        // When there are several links no rename was tried and errno is not consulted; with a
        // single link, EXDEV means the rename would have crossed file systems.
        result = CopyThenRemove(store.get(), stored, target);
        if (result == platform::RemoveResult::Removed) {
            return result;
        }
    }
    // Reached only when the file is not held in the quarantine, so its record must not remain.
    platform::RemoveEntry(store.get(), RecordName(record.id));
    return result;
}

std::optional<std::vector<QuarantineRecord>> ListQuarantine(const std::string& folder) {
    const platform::UniqueFd store = platform::OpenFolder(folder);
    if (!store) {
        // The first form is a present but empty list, not an absent one: a missing folder counts
        // as an empty quarantine.
        return errno == ENOENT ? std::make_optional<std::vector<QuarantineRecord>>() : std::nullopt;
    }
    const platform::FolderListing listing = platform::ListNames(store.get());
    if (listing.error != 0) {
        errno = listing.error;
        return std::nullopt;
    }
    const std::vector<std::string>& names = listing.names;
    std::vector<QuarantineRecord> records;
    for (const std::string& name : names) {
        if (!EndsWith(name, kRecordSuffix)) {
            continue;
        }
        const auto text = ReadWhole(store.get(), name);
        // A record cut short is listed by its id alone, for the purge to clear.
        QuarantineRecord record =
            text ? ParseRecord(*text).value_or(QuarantineRecord{}) : QuarantineRecord{};
        // The id comes from the file name, as the text does not hold it:
        // "1700000000-0000ab.record" loses its last seven characters.
        record.id = name.substr(0, name.size() - kRecordSuffix.size());
        // ParseRecord never accepts an empty path, so an empty one here marks an unreadable
        // record, which is not offered for restoring even if its file is present.
        record.stored = !record.path.empty() &&
                        std::find(names.begin(), names.end(), StoredName(record.id)) != names.end();
        records.push_back(std::move(record));
    }
    // Unreadable records have time 0 and sort to the front. Equal times fall back to the id, which
    // keeps the order stable between listings; FindInQuarantine relies on this order.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.time != b.time ? a.time < b.time : a.id < b.id;
    });
    return records;
}

// The pointer leads into the caller's vector and is good only while that vector is unchanged. An
// id match wins at once, even after a path has matched.
const QuarantineRecord* FindInQuarantine(const std::vector<QuarantineRecord>& records,
                                         const std::string& idOrPath) {
    const QuarantineRecord* found = nullptr;
    for (const QuarantineRecord& record : records) {
        if (record.id == idOrPath) {
            return &record;
        }
        if (record.stored && record.path == idOrPath) {
            found = &record;  // the newest, as they come oldest first
        }
    }
    return found;
}

RestoreResult RestoreFromQuarantine(const std::string& folder, const QuarantineRecord& record) {
    if (!record.stored) {
        return RestoreResult::NotStored;
    }
    const platform::UniqueFd store = platform::OpenFolder(folder);
    const std::string stored = StoredName(record.id);
    // Opened before the move because the descriptor follows the file through a rename, so the mode
    // can be set afterwards without looking up the name again.
    const platform::UniqueFd file =
        store ? platform::OpenEntry(store.get(), stored, platform::Access::Read)
              : platform::UniqueFd();
    if (!file) {
        return RestoreResult::Failed;
    }
    const platform::PathParts parts = platform::SplitPath(record.path);
    const platform::UniqueFd place = platform::OpenFolder(parts.folder);
    if (!place) {
        return errno == ENOENT || errno == ENOTDIR ? RestoreResult::FolderGone
                                                   : RestoreResult::Failed;
    }
    // The original mode returns only after the file has left the quarantine, so it is never
    // executable in there.
    if (platform::MoveEntry(store.get(), stored, place.get(), parts.name)) {
        platform::SetMode(file.get(), record.mode);
    } else if (errno == EXDEV) {
        // Created exclusively, so an existing file is not overwritten, and without execute
        // permission until the content is complete.
        const platform::UniqueFd copy =
            platform::CreateExclusive(place.get(), parts.name, kStoredMode);
        if (!copy) {
            return errno == EEXIST ? RestoreResult::Occupied : RestoreResult::Failed;
        }
        if (!platform::CopyContent(file.get(), copy.get()) ||
            !platform::SetMode(copy.get(), record.mode) || !platform::Sync(copy.get())) {
            // The id is taken from the copy's own descriptor, to tie the removal to the file made
            // here. The stored file and its record stay, so the restore can be tried again.
            if (const auto made = platform::StatusOf(copy.get())) {
                platform::RemoveAt(place.get(), parts.name, made->id);
            }
            return RestoreResult::Failed;
        }
        // The new name is synced before the stored file goes, so a crash between the two cannot
        // lose both.
        platform::Sync(place.get());
        platform::RemoveEntry(store.get(), stored);
    } else {
        return errno == EEXIST ? RestoreResult::Occupied : RestoreResult::Failed;
    }
    platform::Sync(place.get());
    platform::RemoveEntry(store.get(), RecordName(record.id));
    platform::Sync(store.get());
    return RestoreResult::Restored;
}

// Removes whatever the folder lists, leftover temporary files included, but counts records only:
// two records, two stored files and one temporary give 2. A failed removal does not stop the rest;
// it only turns the result into nullopt.
std::optional<std::size_t> PurgeQuarantine(const std::string& folder) {
    const platform::UniqueFd store = platform::OpenFolder(folder);
    if (!store) {
        return errno == ENOENT ? std::make_optional<std::size_t>(0) : std::nullopt;
    }
    const platform::FolderListing listing = platform::ListNames(store.get());
    if (listing.error != 0) {
        errno = listing.error;
        return std::nullopt;
    }
    std::size_t records = 0;
    bool complete = true;
    for (const std::string& name : listing.names) {
        if (!platform::RemoveEntry(store.get(), name)) {
            complete = false;
        } else if (EndsWith(name, kRecordSuffix)) {
            ++records;
        }
    }
    platform::Sync(store.get());
    if (!complete) {
        return std::nullopt;
    }
    return records;
}
