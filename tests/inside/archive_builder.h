#pragma once

#include <cstdint>
#include <string>
#include <utility>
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

// A pax archive of one sparse member of `bytes`, of which only the parts `stored` (offset and
// length) are written: a reader gives the rest, a hole, as zeros.
Bytes BuildSparseTar(const std::string& name, const Bytes& bytes,
                     const std::vector<std::pair<std::size_t, std::size_t>>& stored);

inline const ArchiveForm kZip{"zip", "", ""};

}  // namespace inside_testing
