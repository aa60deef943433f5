#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/scan_result.h"
#include "inside/archive_scan.h"
#include "tests/inside/archive_builder.h"

namespace inside_testing {

// One report of the archive reading, as a test compares it.
struct Reported {
    inside::MemberPath path;
    int found = SCAN_CLEAN;
    NotCheckedReason reason = NotCheckedReason::None;

    bool operator==(const Reported&) const = default;
};
void PrintTo(const Reported& reported, std::ostream* out);

inline Reported Unchecked(inside::MemberPath path, NotCheckedReason reason) {
    return {std::move(path), SCAN_ACCESS_ERROR, reason};
}

// `size` bytes that hold no signature, with the signature of virus `virus` at `at` when it is
// given (0..5).
Bytes Program(std::size_t size, int virus = -1, std::size_t at = 0);

// Reads `archive` (or a disk image), written to a file named `name`, as the walk reads a
// container of that name, and gives everything it reported, in order.
// `onReport` runs after each report (a test's Stop, say).
std::vector<Reported> ScanBytes(const Bytes& archive, const inside::ArchiveOptions& options = {},
                                const std::string& name = "TEST.ZIP",
                                const std::function<void()>& onReport = {});

// What the reading told of its progress through the file: bytes read, of the file's size.
struct Told {
    std::uint64_t read;
    std::uint64_t size;

    bool operator==(const Told&) const = default;
};

std::vector<Told> ProgressOf(const Bytes& archive, const std::string& name);

}  // namespace inside_testing
