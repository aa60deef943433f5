/*
 * Queues byte changes in memory and applies them to the target in one run of Finish, which is the
 * only place that opens the file for writing. WritePatches runs twice, before and after the
 * truncation, and clips each patch at cut_ so that each run writes just its own side.
 */
#include "cure/in_place_patch.h"

#include <algorithm>
#include <cerrno>

#include "cure/cure_endings.h"
#include "platform/file_ops.h"
#include "scan/program_texts.h"

// The bytes are copied because callers pass temporary arrays, which are gone by the time Finish
// writes.
void InPlacePatch::Note(std::int64_t at, std::span<const std::uint8_t> bytes) {
    notes_.push_back({at, {bytes.begin(), bytes.end()}});
}

void InPlacePatch::Put(std::int64_t at, std::span<const std::uint8_t> bytes) {
    patches_.push_back({at, {bytes.begin(), bytes.end()}});
}

void InPlacePatch::PutPastCut(std::int64_t at, std::span<const std::uint8_t> bytes) {
    patches_.push_back({at, {bytes.begin(), bytes.end()}, true});
}

bool InPlacePatch::WritePatches(int fd, bool pastCut) const {
    for (const Bytes& patch : patches_) {
        if (pastCut && !patch.pastCut) {
            continue;
        }
        const auto size = static_cast<std::int64_t>(patch.bytes.size());
        // Four bytes put at 2 by PutPastCut with a cut at 4 are split: the first run writes 2 to
        // 4, the second 4 to 6. With a cut at 1 the first run gets begin 2 and end 1 and writes
        // nothing, and the second writes all four.
        const std::int64_t begin = pastCut ? std::max(patch.at, cut_) : patch.at;
        const std::int64_t end = pastCut ? patch.at + size : std::min(patch.at + size, cut_);
        if (begin < end &&
            !platform::WriteAt(fd,
                               std::span(patch.bytes)
                                   .subspan(static_cast<std::size_t>(begin - patch.at),
                                            static_cast<std::size_t>(end - begin)),
                               begin)) {
            return false;
        }
    }
    return true;
}

void InPlacePatch::Finish(ScanRun& scan, const RowRef& row) const {
    const platform::UniqueFd file = target_.OpenForUpdate();
    if (!file) {
        const int error = errno;
        ReportLeftAlone(scan, row, error != 0 ? kTextCannotWrite : kTextFileReplaced, error);
        return;
    }
    const int fd = file.get();
    const bool noted = std::all_of(notes_.begin(), notes_.end(), [fd](const Bytes& note) {
        return platform::WriteAt(fd, note.bytes, note.at);
    });
    // Until the cut succeeds, the body is whole: the file is left for a later cure to finish.
    if (!noted || (!notes_.empty() && !platform::Sync(fd)) || !WritePatches(fd, false) ||
        !platform::Sync(fd) || !platform::Truncate(fd, cut_)) {
        // Taken before the calls below, which may change errno.
        const int error = errno;
        RememberOwnChange(scan, fd, target_.Id());
        ReportLeftAlone(scan, row, kTextWriteFailed, error);
        return;
    }
    // The body is already gone here, so a failure cannot be left for a later cure: the program may
    // lack bytes past the cut, and the row gets an access error instead of being left alone.
    if (!WritePatches(fd, true)) {
        ReportAccessErrorInPlace(scan, row, CureNotice(kTextWriteFailed, errno, row->path));
        return;
    }
    // The program is whole; only whether it has reached the disk is not known.
    if (!platform::Sync(fd)) {
        ReportCuredInPlace(scan, row, CureNotice(kTextNotOnDisk, errno, row->path));
        return;
    }
    ReportCuredInPlace(scan, row);
}
