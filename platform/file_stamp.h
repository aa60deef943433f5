#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_id.h"

namespace platform {

// The state of a file's content as it was seen: its size and times. A cure compares it with the
// file it finds under the row's name, so that neither a file that has taken the place of the one
// scanned under the same inode number nor the same file changed since is treated as what the
// scan found.
struct FileStamp {
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    // When the file was made, where the file system keeps it; -1 where it does not.
    std::int64_t bornNs = -1;
};

enum class Version {
    Same,     // the content that was seen
    Changed,  // written to, or its owner, mode or names changed where no birth time is kept
    Another,  // born at another time: another file under a reused inode number
};
// What `now` is to the file content that `seen` describes, both of the same inode. The birth
// time tells a reused inode number apart where the file system keeps one; elsewhere the change
// time tells any change, which also moves with the owner, the mode and the number of names.
Version CompareVersions(const FileStamp& seen, const FileStamp& now);

// An open file as the system describes it.
struct OpenedFile {
    FileId id;
    FileStamp stamp;
    bool regular = false;
};

// The description of the open descriptor `fd`; nullopt (errno set) when it cannot be had.
std::optional<OpenedFile> Examine(int fd);

}  // namespace platform
