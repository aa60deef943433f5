/*
 * Holds one process-wide callback, empty at first, through which a test can make file operations
 * fail.
 */
#include "platform/file_fault.h"

#include <cerrno>
#include <utility>

namespace platform {

namespace {
FileFault& CurrentFault() {
    static FileFault fault;
    return fault;
}
}  // namespace

void SetFileFaultForTesting(FileFault fault) {
    CurrentFault() = std::move(fault);
}

int InjectedFault(FileOp op) {
    const FileFault& fault = CurrentFault();
    // Calling an empty std::function throws, so no callback means 0.
    return fault ? fault(op) : 0;
}

bool Injected(FileOp op) {
    const int error = InjectedFault(op);
    if (error != 0) {
        errno = error;
        return true;
    }
    return false;
}

}  // namespace platform
