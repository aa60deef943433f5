#pragma once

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
};

}  // namespace inside
