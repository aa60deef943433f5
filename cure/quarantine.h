#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cure/cure_target.h"
#include "cure/quarantine_record.h"
#include "platform/file_ops.h"

// A deleted file is moved into the quarantine folder rather than unlinked, so that a program
// that was the only copy of itself can still be had back. Each file goes in with its record
// written first: a move cut short by a crash leaves the file in its place or in the
// quarantine, never neither.

// Moves the cure's file into the quarantine folder, which is made when missing; the record
// keeps `path` (as the row names it, from the current folder when relative) and `virus`.
// Removed when the file has left its place, OtherFile when the entry is no longer the file the
// scan examined (nothing is moved), Failed when it stays where it was.
platform::RemoveResult MoveIntoQuarantine(const std::string& folder, const CureTarget& target,
                                          const std::string& path, const std::string& virus);

// The quarantine's records, oldest first, with those of moves cut short (`stored` false);
// none when the folder does not exist yet, nullopt when it cannot be read.
std::optional<std::vector<QuarantineRecord>> ListQuarantine(const std::string& folder);

// The record named by its id, or else the newest one of that original path; null when none.
const QuarantineRecord* FindInQuarantine(const std::vector<QuarantineRecord>& records,
                                         const std::string& idOrPath);

enum class RestoreResult {
    Restored,
    NotStored,   // the record's file never reached the quarantine: it is still in its place
    Occupied,    // something is at the original path; it is left alone
    FolderGone,  // the original folder does not exist any more
    Failed,
};
// Puts the record's file back at its original path with its original mode, never over
// anything there, and drops the record.
RestoreResult RestoreFromQuarantine(const std::string& folder, const QuarantineRecord& record);

// Removes every file and record of the quarantine: the number of records removed, nullopt
// when something could not be removed.
std::optional<std::size_t> PurgeQuarantine(const std::string& folder);
