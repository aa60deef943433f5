/*
 * Turns a row's outcome, and the reason a file was not checked, into the words shown to the user.
 * StatusText() gives the short status, while ReasonText() builds on ReasonWords() and adds the
 * system's error text.
 */
#include "scan/status_text.h"

#include <cstring>

#include "engine/signatures.h"
#include "scan/program_texts.h"

namespace {

const char* ReasonWords(NotCheckedReason reason) {
    switch (reason) {
        case NotCheckedReason::None:
            break;
        case NotCheckedReason::Permission:
            return kReasonPermission;
        case NotCheckedReason::Missing:
            return kReasonMissing;
        case NotCheckedReason::NotRegular:
            return kReasonNotRegular;
        case NotCheckedReason::Changed:
            return kReasonChanged;
        case NotCheckedReason::IoError:
            return kReasonIoError;
        case NotCheckedReason::TooManyOpenFiles:
            return kReasonTooManyOpenFiles;
        case NotCheckedReason::Other:
            return kReasonOther;
        case NotCheckedReason::Encrypted:
            return kReasonEncrypted;
        case NotCheckedReason::Damaged:
            return kReasonDamaged;
        case NotCheckedReason::LimitReached:
            return kReasonLimitReached;
    }
    // Reached for None; ReasonText() takes the empty string as a sign to add no error either.
    return "";
}

}  // namespace

const char* StatusText(const RowResult& result) {
    switch (result.outcome) {
        case RowOutcome::Clean:
            return kStatusOk;
        case RowOutcome::Infected:
            // For an infected row, `virus` must be a valid index into the name table, as it is
            // used here without a range check.
            return g_virusNames[result.virus];
        case RowOutcome::NotChecked:
        case RowOutcome::CureFailed:
            return kStatusAccessError;
        case RowOutcome::Cured:
            return kStatusCured;
        case RowOutcome::Deleted:
            return kStatusDeleted;
    }
    return kStatusAccessError;
}

std::string ReasonText(const NotChecked& why) {
    std::string text = ReasonWords(why.reason);
    // A reason without a system error, such as a limit reached with error 0, stays as the words
    // alone.
    if (why.error != 0 && !text.empty()) {
        text += " (";
        text += std::strerror(why.error);
        text += ')';
    }
    return text;
}
