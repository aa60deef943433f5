#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_id.h"

// What the quarantine knows of a file it holds: where it was, when and why it was taken, and
// what the scan saw of it. Each is kept as `<id>.record` beside the file itself, `<id>.bin`.
struct QuarantineRecord {
    std::string id;
    std::string path;           // the original path, as bytes
    std::int64_t time = 0;      // when it was taken, nanoseconds since the epoch
    std::string virus;          // the virus the scan found
    platform::FileId file;      // the file the scan examined
    std::int64_t size = 0;      // its size,
    std::int64_t modified = 0;  // modification time (seconds since the epoch)
    std::uint32_t mode = 0;     // and permission bits
    bool stored = false;        // whether `<id>.bin` is there: false after a move cut short
};

// The record as text, a field a line; the path and the virus name are hexadecimal bytes, so
// that any name survives and no line is ever broken.
std::string FormatRecord(const QuarantineRecord& record);
// The record read back; nullopt when the text is not a whole record. `id` and `stored` are
// the caller's to fill.
std::optional<QuarantineRecord> ParseRecord(std::string_view text);
