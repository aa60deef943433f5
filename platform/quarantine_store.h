#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_id.h"
#include "platform/file_ops.h"

// The operating-system side of the quarantine: moving a file between folders without ever
// replacing what is there, copying it where a move cannot, and the quarantine's own folder.
namespace platform {

// What the quarantine keeps of a file besides its identity, so that it can put it back as it was.
struct EntryDetails {
    FileId id;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
    std::uint32_t mode = 0;     // permission bits only
    std::uint64_t links = 0;    // names the file has
};
// The entry itself, a link not followed.
std::optional<EntryDetails> DetailsOf(int dirFd, const std::string& name);

// Moves the entry `from` of `fromDir` to `to` of `toDir` in one step, never replacing an entry
// already there: errno is EEXIST then, and EXDEV when the folders are on different file systems.
bool MoveEntry(int fromDir, const std::string& from, int toDir, const std::string& to);

// A new file `name` in the folder, for writing, with `mode`; fails (EEXIST) when the name is
// taken.
UniqueFd CreateExclusive(int dirFd, const std::string& name, std::uint32_t mode);

// Gives `to` the whole content of `from` and its modification time.
bool CopyContent(int from, int to);

// Sets the permission bits of the open file.
bool SetMode(int fd, std::uint32_t mode);

// Removes the entry, whatever file it is: for the quarantine's own files.
bool RemoveEntry(int dirFd, const std::string& name);

// Opens the folder, making it and its missing parents first, each with `mode`.
UniqueFd OpenOrMakeFolder(const std::string& path, std::uint32_t mode);

// The path as it leads from anywhere: a relative one is put after the current folder.
std::string AbsolutePath(const std::string& path);

// The user's quarantine folder: $XDG_DATA_HOME/talmoro/quarantine, by default under
// ~/.local/share; empty when neither variable says where the user's data goes.
std::string DefaultQuarantineFolder();

}  // namespace platform
