#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_id.h"

// Byte-exact file operations for the cures. A file is reached through its open folder and its
// own descriptor, never by resolving a path again, so an operation lands on the file that was
// checked and not on whatever the name leads to by then.
namespace platform {

// Owns one open descriptor and closes it.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// A path cut at its last separator. A path without one names an entry of the current folder.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path);

// Opens a folder; links along the way are followed, as the walk followed them. A path too long
// for the system to take at once (a deep tree) is opened piece by piece.
UniqueFd OpenFolder(const std::string& folder);
// Opens the folder `top` as OpenFolder does, then the folders named by `below` within it, one
// at a time, never through a link unless `followLinks`: a folder swapped for a link after the
// walk passed it leads nowhere. ELOOP or ENOTDIR tell of a link on the way.
UniqueFd OpenFolderBelow(const std::string& top, std::string_view below, bool followLinks);

enum class Access { Read, ReadWrite };

// Opens the entry `name` of the open folder `dirFd`. A link at the last step is never followed
// (the open fails), and a FIFO or a device never makes the open wait.
UniqueFd OpenEntry(int dirFd, const std::string& name, Access access);

struct FileStatus {
    FileId id;
    std::int64_t size = 0;
    bool regular = false;
    bool link = false;
};
std::optional<FileStatus> StatusOf(int fd);
// The entry itself: a link is described as the link, not as what it leads to.
std::optional<FileStatus> EntryStatus(int dirFd, const std::string& name);
// What the entry leads to, links followed.
std::optional<FileStatus> LinkedStatus(int dirFd, const std::string& name);
// What a look-up of an entry found: it is there, the system said it is not, or there was no
// answer (no search permission, an I/O error), with `error` the system's reason.
enum class Presence { Found, Missing, Unknown };
struct LookUpResult {
    Presence presence = Presence::Unknown;
    int error = 0;
};
// Whether the entry leads to something, links followed: a dangling link does not exist.
LookUpResult LookUp(int dirFd, const std::string& name);

// A stretch [begin, end) of a file that holds data; what lies between two stretches is a hole,
// which reads as zeros and takes no room on disk.
struct Extent {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};
// The first stretch of data at or after `from` and before `size`, cut at `size`; an empty
// stretch at `size` where none is left, nullopt on an error. A file system that keeps no holes
// gives its whole file as one stretch.
std::optional<Extent> NextData(int fd, std::int64_t from, std::int64_t size);

// Reads up to out.size() bytes at `offset`, fewer only where the file ends; nullopt on an error.
std::optional<std::size_t> ReadUpTo(int fd, std::span<std::uint8_t> out, std::int64_t offset);
// Reads exactly out.size() bytes at `offset`; false on an error or where the file ends first.
bool ReadAt(int fd, std::span<std::uint8_t> out, std::int64_t offset);
// Writes all of `bytes` at `offset` (past the end, the gap reads as zeros).
bool WriteAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset);
// Makes the file exactly `size` bytes long.
bool Truncate(int fd, std::int64_t size);
// Puts the entry `from` in the place of the entry `to` of the same folder, in one step.
bool RenameAt(int dirFd, const std::string& from, const std::string& to);
// Makes what was written to the file (or, for a folder, its entries) last through a crash or a
// power loss.
bool Sync(int fd);

// A new, empty file of this process's own in the open folder, for reading and writing; `name`
// receives its name. Empty when it cannot be made.
UniqueFd CreateTemporary(int dirFd, std::string& name);
// A new, empty file in the open folder that has no name until LinkTemporary gives it one, so
// that nothing of it is left behind should the process end first. Empty when it cannot be made,
// errno saying why: EOPNOTSUPP, EISDIR or EINVAL where the file system makes no such files.
UniqueFd CreateUnnamed(int dirFd);
// Gives the file `fd`, made by CreateUnnamed, a name of the kind CreateTemporary makes, which
// `name` receives; false (and `name` empty) when it cannot be linked in.
bool LinkTemporary(int fd, int dirFd, std::string& name);

// What CopyAttributes could not give the copy, each as the system's reason (0: copied).
struct AttributeErrors {
    int owner = 0;
    int mode = 0;
    int times = 0;
    int extended = 0;  // extended attributes, ACLs among them
};
// Gives `to` the owner, extended attributes, mode and times of `from`, each as far as the file
// system and the process's rights allow. A set-id bit is given only along with its owner or
// group, never to a file that stayed the process's own.
AttributeErrors CopyAttributes(int from, int to);

// The names of a folder, with `error` the system's reason where it could not be listed or the
// listing broke off: the names are then incomplete.
struct FolderListing {
    std::vector<std::string> names;
    int error = 0;
};
// The names in the open folder, "." and ".." left out.
FolderListing ListNames(int dirFd);

enum class RemoveResult { Removed, OtherFile, Failed };
// Removes the entry `name` if it is the file `expected` itself (a link to it is not).
RemoveResult RemoveAt(int dirFd, const std::string& name, const FileId& expected);

}  // namespace platform
