#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inside_testing {

using Bytes = std::vector<std::uint8_t>;

struct Member {
    std::string name;  // stored as these bytes
    Bytes bytes;
};

// How an archive is written, by libarchive's names: a format ("zip", "7zip", "ustar", "raw"),
// a compression ("gzip", "bzip2", "xz"; none when empty), and format options, e.g. the ZIP
// encryption, whose password is "secret".
struct ArchiveForm {
    std::string format;
    std::string filter;
    std::string options;
};

// An archive of `members`, in that order, written in memory.
Bytes BuildArchive(const ArchiveForm& form, const std::vector<Member>& members);

inline const ArchiveForm kZip{"zip", "", ""};

}  // namespace inside_testing
