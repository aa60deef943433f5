#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scan_result.h"

namespace inside {

// Where a member lies: its path inside each archive, from the outermost archive in, as the
// archive stores it (bytes in whatever encoding; old archives hold a DOS code page). Empty for
// the archive that was opened itself.
using MemberPath = std::vector<std::string>;

// What the reading of an archive tells its user, in archive order.
class MemberReport {
  public:
    virtual ~MemberReport() = default;

    // A program member's scan result, or why a member or an archive (at any level) could not be
    // checked: when the archive opened itself is unreadable, `path` is empty.
    virtual void OnMember(const MemberPath& path, const ScanResult& result) = 0;
    // How far the reading has come through the file opened itself: `read` of its `size` bytes,
    // told as its blocks are read once its first member is found (a 7-Zip archive reads its
    // list of members at its end first). By default not used.
    virtual void OnProgress(std::uint64_t /*read*/, std::uint64_t /*size*/) {}
};

}  // namespace inside
