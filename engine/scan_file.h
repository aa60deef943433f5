#pragma once

#include <atomic>
#include <string>

#include "engine/scan_result.h"
#include "platform/file_id.h"
#include "platform/file_stamp.h"

namespace engine {
class ScanHelper;
}

// Matches one file: the signature that occurs at the smallest offset, ties to the lowest
// index. Opens the file read-only, without following into anything but a regular file, and
// changes nothing (not even its access time where the system allows). The content is the file
// as it stood when opened: a file that grows meanwhile is read to the size it had then, one that
// shrinks to its new end. Gives a virus index or SCAN_CLEAN, or SCAN_ACCESS_ERROR.
int ScanFile(const std::string& path);

// The same for the entry `name` of the open folder `dirFd`, links followed; `opened` receives the
// identity, size and times of the file as it was opened (left alone when it could not be
// opened).
ScanResult ScanFileAt(int dirFd, const char* name, platform::OpenedFile* opened);

// What the walk saw of a regular file before opening it.
struct SeenFile {
    platform::FileId id;
    // The entry is a link to the file, to be followed.
    bool throughLink = false;
};

// A file opened for a scan: its descriptor, which the caller closes, and what it was when
// opened; or, with fd -1, why it could not be opened.
struct OpenedForScan {
    int fd = -1;
    platform::OpenedFile file;
    NotChecked why;
};

// Opens the file that the walk saw as the entry `name` of the open folder `dirFd` as
// ScanSeenFile does, for a reader of its own (an archive's).
OpenedForScan OpenSeenFile(int dirFd, const char* name, const SeenFile& seen);

// Matches the file that OpenSeenFile opened (`file.fd` >= 0), as ScanSeenFile does, and closes
// it. The thread that opened it need not be the one that matches it.
ScanResult MatchOpenedFile(const OpenedForScan& file, const std::atomic<bool>* running = nullptr,
                           engine::ScanHelper* helper = nullptr);

// Matches the regular file that the walk saw as the entry `name` of the open folder `dirFd`.
// Opens nothing but a regular file. The file opened may have another identity than the one
// seen: one mounted over its entry, one that a layered file system keeps on another device, or
// one that took the name by a rename meanwhile (a safe save, a sync). Its name is then looked up
// again, and the file is matched when the name now leads to it; otherwise the result is
// SCAN_ACCESS_ERROR for a changed file. Once `running` is cleared, the scan stops reading
// at its next block and the file counts as unreadable: a large file, or one on a stalled medium,
// must not keep a Stop or a closing window waiting. A large file is matched in parts by the
// calling thread and `helper` at once, where one is given.
ScanResult ScanSeenFile(int dirFd, const char* name, const SeenFile& seen,
                        platform::OpenedFile* opened, const std::atomic<bool>* running = nullptr,
                        engine::ScanHelper* helper = nullptr);
