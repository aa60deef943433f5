#pragma once

#include <atomic>
#include <string>

#include "platform/file_id.h"

// Scan results: a virus index 0..5, or one of these.
inline constexpr int SCAN_ACCESS_ERROR = -2;  // the file cannot be opened or read to its end
inline constexpr int SCAN_CLEAN = -1;         // none of the six signatures occurs

// Matches one file: the signature that occurs at the smallest offset, ties to the lowest
// index. Opens the file read-only, without following into anything but a regular file, and
// changes nothing (not even its access time where the system allows).
int ScanFile(const std::string& path);

// The same for the entry `name` of the open folder `dirFd`; `id` receives the identity of the
// file as it was opened (left alone when it could not be opened). Once `cancel` is set, the
// scan stops reading at its next block and the file counts as unreadable: a large file, or one
// on a stalled medium, must not keep a closing window waiting.
int ScanFileAt(int dirFd, const char* name, platform::FileId* id,
               const std::atomic<bool>* cancel = nullptr);

// Matches the whole content of an already open regular file, from offset 0 to its end,
// without moving the descriptor's own offset.
int ScanDescriptor(int fd);
