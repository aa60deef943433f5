#pragma once

#include <functional>

namespace platform {

// The file operations of file_ops.h, as a test sees them.
enum class FileOp {
    OpenFolder,
    OpenRead,
    OpenWrite,
    Read,
    Write,
    Truncate,
    Rename,
    Remove,
    Create,  // a new file in a folder
    Sync,
    List,                // the names of a folder
    LookUp,              // whether a folder holds an entry
    Link,                // a name for a file made without one
    Owner,               // owner and group of a file
    Mode,                // permission bits of a file
    Times,               // access and modification times of a file
    ExtendedAttributes,  // a file's extended attributes, its ACLs among them
};

// Whether `op` changes what is stored: the steps after which a cure may be cut short.
constexpr bool Changes(FileOp op) {
    switch (op) {
        case FileOp::Write:
        case FileOp::Truncate:
        case FileOp::Rename:
        case FileOp::Remove:
        case FileOp::Create:
        case FileOp::Link:
        case FileOp::Owner:
        case FileOp::Mode:
        case FileOp::Times:
        case FileOp::ExtendedAttributes:
            return true;
        default:
            return false;
    }
}

// A seam for tests of failure paths (they run as root, where modes do not make a file fail):
// when set, it is asked before every file operation, and an operation for which it answers a
// non-zero errno fails with that errno without touching the file. Not for production use.
using FileFault = std::function<int(FileOp)>;
void SetFileFaultForTesting(FileFault fault);

// The errno that the seam injects for `op`, or 0 to go ahead.
int InjectedFault(FileOp op);
// Whether the seam fails `op`; errno then holds its error.
bool Injected(FileOp op);

}  // namespace platform
