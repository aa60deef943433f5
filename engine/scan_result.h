#pragma once

#include <cstdint>
#include <string_view>

// Scan results: a virus index 0..5, or one of these.
inline constexpr int SCAN_ACCESS_ERROR = -2;  // the file cannot be opened or read to its end
inline constexpr int SCAN_CLEAN = -1;         // none of the six signatures occurs

// Why a file, a folder, or an archive or a member of one, could not be examined. The kinds are what
// a user can act on; the system's error number, where there is one, says the rest.
enum class NotCheckedReason : std::uint8_t {
    None,
    Permission,        // EACCES, EPERM
    Missing,           // nothing of that name (ENOENT, ENOTDIR)
    NotRegular,        // a device, a FIFO, a socket: nothing with an end to read
    Changed,           // another file took the name between its listing and its opening
    IoError,           // the medium failed to deliver (EIO and other read failures)
    TooManyOpenFiles,  // the process or the system ran out of descriptors (EMFILE, ENFILE)
    Other,             // any other error of the system
    // Members of archives, and archives themselves:
    Encrypted,     // the member's data is encrypted, and the scan knows no password
    Damaged,       // the archive is damaged, cut short, or of a form that cannot be read
    LimitReached,  // reading stopped at a limit against archive bombs (depth, size, members)
};

// A reason with the error number that gave it (0 where none did).
struct NotChecked {
    NotCheckedReason reason = NotCheckedReason::None;
    int error = 0;

    // The reason the system's error number `error` stands for.
    static NotChecked FromErrno(int error);
    bool operator==(const NotChecked&) const = default;
};

// The stable ASCII name of a reason ("permission", "io_error", ...), for scripts.
std::string_view ReasonCode(NotCheckedReason reason);

// What the scan of one file found: a virus index or SCAN_CLEAN, or SCAN_ACCESS_ERROR and why.
struct ScanResult {
    int found = SCAN_CLEAN;
    NotChecked why;

    static ScanResult Failed(NotChecked why) { return {SCAN_ACCESS_ERROR, why}; }
    static ScanResult Failed(NotCheckedReason reason, int error = 0) {
        return Failed(NotChecked{reason, error});
    }
    bool Unchecked() const { return found == SCAN_ACCESS_ERROR; }
};
