/*
 * Sorts system error numbers into the few reasons a scan reports and turns each reason into its
 * fixed text, with two switches that share no state.
 */
#include "engine/scan_result.h"

#include <cerrno>

// The number stays beside the reason, so EACCES and EPERM both give Permission yet compare
// unequal.
NotChecked NotChecked::FromErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return {NotCheckedReason::Permission, error};
        case ENOENT:
        case ENOTDIR:
            return {NotCheckedReason::Missing, error};
        case EMFILE:
        case ENFILE:
            return {NotCheckedReason::TooManyOpenFiles, error};
        case EIO:
            return {NotCheckedReason::IoError, error};
        // Zero lands here too and gives Other, not None, so call this only after a failure, with
        // errno still untouched.
        default:
            return {NotCheckedReason::Other, error};
    }
}

std::string_view ReasonCode(NotCheckedReason reason) {
    switch (reason) {
        // Leaves the switch for the final return, which also answers values outside the
        // enumeration. Without a default label, compilers can warn about an enumerator that has no
        // case.
        case NotCheckedReason::None:
            break;
        case NotCheckedReason::Permission:
            return "permission";
        case NotCheckedReason::Missing:
            return "missing";
        case NotCheckedReason::NotRegular:
            return "not_regular";
        case NotCheckedReason::Changed:
            return "changed";
        case NotCheckedReason::IoError:
            return "io_error";
        case NotCheckedReason::TooManyOpenFiles:
            return "too_many_open_files";
        case NotCheckedReason::Other:
            return "other";
        case NotCheckedReason::Encrypted:
            return "encrypted";
        case NotCheckedReason::Damaged:
            return "damaged";
        case NotCheckedReason::LimitReached:
            return "limit_reached";
    }
    return "none";
}
