/*
 * Empties, restores from or lists the quarantine, as RunQuarantineAction chooses. Purge works on
 * the folder directly; restore and list first read its records. Only the list itself goes to
 * stdout, while other messages, success included, go to stderr. Failures pass through Refuse,
 * which prints the reason and gives exit status 2.
 */
#include "cli/quarantine_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/terminal_text.h"
#include "cure/quarantine.h"
#include "platform/quarantine_store.h"

namespace {

constexpr int kExitTrouble = 2;

// A name as it may be written to the stream: escaped on a terminal, raw bytes elsewhere.
std::string Shown(const std::string& name, int fd) {
    // The test is per stream: with stdout sent to a file, paths there stay raw while those in
    // messages on a terminal are escaped.
    return isatty(fd) == 1 ? EscapeForTerminal(name) : name;
}

int Refuse(const std::string& message) {
    std::fprintf(stderr, "talmoro-scan: %s\n", message.c_str());
    return kExitTrouble;
}

std::string LocalTime(std::int64_t nanoseconds) {
    const std::time_t seconds = static_cast<std::time_t>(nanoseconds / 1'000'000'000);
    std::tm local{};
    // The "?" stays when localtime_r cannot convert the time.
    char text[32] = "?";
    if (localtime_r(&seconds, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    }
    return text;
}

int List(const std::vector<QuarantineRecord>& records, bool nullSeparated) {
    std::size_t unfinished = 0;
    std::string lines;
    for (const QuarantineRecord& record : records) {
        if (!record.stored) {
            ++unfinished;
            continue;
        }
        // The path comes last, so a tab inside it does not shift the fields before it. The ending
        // is added as a char, because the string literal "\0" would append nothing.
        lines += record.id + "\t" + LocalTime(record.time) + "\t" + record.virus + "\t" +
                 Shown(record.path, STDOUT_FILENO) + (nullSeparated ? '\0' : '\n');
    }
    // The length is passed because the text may hold NUL bytes. The flush is needed to see errors
    // that stdio's buffering would otherwise hide until exit.
    if (std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size() ||
        std::fflush(stdout) != 0) {
        return Refuse(std::string("cannot write the list: ") + std::strerror(errno));
    }
    if (unfinished != 0) {
        std::fprintf(stderr,
                     "talmoro-scan: %zu record(s) of moves cut short, whose files stayed in "
                     "their place; --purge clears them\n",
                     unfinished);
    }
    return 0;
}

int Restore(const std::vector<QuarantineRecord>& records, const std::string& folder,
            const std::string& wanted) {
    // A relative path names the file from the current folder, as the records keep it.
    const QuarantineRecord* record = FindInQuarantine(records, wanted);
    // The argument is tried as typed first, so an id is matched before it is taken for a relative
    // path.
    if (record == nullptr) {
        record = FindInQuarantine(records, platform::AbsolutePath(wanted));
    }
    if (record == nullptr) {
        return Refuse("nothing in the quarantine has the id or path " +
                      Shown(wanted, STDERR_FILENO));
    }
    // Both texts are made before the restore: Shown calls isatty, which may change errno, and the
    // final return reads errno after RestoreFromQuarantine.
    const std::string path = Shown(record->path, STDERR_FILENO);
    const std::string cannot = "cannot restore " + record->id + ": ";
    switch (RestoreFromQuarantine(folder, *record)) {
        case RestoreResult::Restored:
            std::fprintf(stderr, "talmoro-scan: restored %s\n", path.c_str());
            return 0;
        case RestoreResult::NotStored:
            return Refuse(cannot + "its move was cut short and the file stayed at " + path);
        case RestoreResult::Occupied:
            return Refuse(cannot + path + " exists; move it away first");
        case RestoreResult::FolderGone:
            return Refuse(cannot + "the folder of " + path + " no longer exists");
        case RestoreResult::Failed:
            break;
    }
    return Refuse(cannot + std::strerror(errno));
}

}  // namespace

// No value means that the quarantine is turned off, which wins over a folder given in the options.
// An empty string is different: main takes it as no folder found and refuses actions that need
// one.
std::optional<std::string> ChosenQuarantine(const CliOptions& options) {
    if (options.noQuarantine) {
        return std::nullopt;
    }
    return options.quarantineDir.empty() ? platform::DefaultQuarantineFolder()
                                         : options.quarantineDir;
}

int RunQuarantineAction(const CliOptions& options, const std::string& folder) {
    if (options.quarantineAction == QuarantineAction::Purge) {
        // The test is for a missing count, not for zero, so removing 0 files still counts as
        // success.
        const auto purged = PurgeQuarantine(folder);
        if (!purged) {
            return Refuse("cannot empty the quarantine " + Shown(folder, STDERR_FILENO) + ": " +
                          std::strerror(errno));
        }
        std::fprintf(stderr, "talmoro-scan: %zu file(s) removed from the quarantine\n", *purged);
        return 0;
    }
    const auto records = ListQuarantine(folder);
    if (!records) {
        return Refuse("cannot read the quarantine " + Shown(folder, STDERR_FILENO) + ": " +
                      std::strerror(errno));
    }
    if (options.quarantineAction == QuarantineAction::Restore) {
        return Restore(*records, folder, options.restore);
    }
    return List(*records, options.nullSeparated);
}
