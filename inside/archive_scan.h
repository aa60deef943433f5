#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/matcher.h"
#include "inside/member_report.h"

namespace inside {

// What one archive may cost, so that an archive built to exhaust the scanner (a "bomb") ends
// promptly with a member or archive that is reported as not checked.
struct ArchiveLimits {
    // Archives opened inside the archive one is given, one within the other.
    std::size_t maxDepth = 8;
    // Bytes of members (the bytes a full extraction would write), at all levels, per archive
    // one is given. Past it the reading of that archive ends.
    std::uint64_t maxBytes = std::uint64_t{16} << 30;
    // Members of one archive, at any level. Past it that archive's reading ends.
    std::uint64_t maxMembers = 1'000'000;
};

struct ArchiveOptions {
    ArchiveLimits limits;
    // How much of a program member is matched at a time, and read from an archive for the
    // archive inside it.
    std::size_t blockSize = engine::kScanBlockSize;
    // Once cleared, the reading ends at its next block, and the member or archive it was in is
    // not reported: a cut-short read is no finding.
    const std::atomic<bool>* running = nullptr;
};

}  // namespace inside
