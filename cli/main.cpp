// talmoro-scan: the scan of the window, run from the command line on files and folders.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "cli/cli_options.h"
#include "cli/cli_report.h"
#include "cli/console.h"
#include "cli/path_list.h"
#include "cli/path_target.h"
#include "cli/quarantine_command.h"
#include "cli/stop_signals.h"
#include "cure/cure_file.h"
#include "scan/scan_run.h"
#include "scan/scan_worker.h"
#include "talmoro_version.h"

namespace {

constexpr int kExitTrouble = 2;
constexpr int kExitSignalBase = 128;

int Fail(Console& console, const std::string& message) {
    console.WriteError(message);
    return kExitTrouble;
}

// Writes the text of --help or --version; a full disk or a closed stdout is a failure, and so
// is a reader that went away, which is told as such rather than by a signal.
int Answer(const std::string& text) {
    signal(SIGPIPE, SIG_IGN);
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        WriteErrorLine(std::string("cannot write: ") + std::strerror(errno));
        return kExitTrouble;
    }
    return 0;
}

// A standard descriptor the caller left closed would be handed to the first file the scan or
// a cure opens, and the results written into that file. /dev/null takes its place (open gives
// the lowest free descriptor, which is this one), opened the wrong way round, so that using it
// fails as the closed descriptor would.
void TakeClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

// Cures the infected rows one after the other, as double clicks on each would. A stop signal
// lets the cure in progress finish and starts no other; so does stdout failing to take the
// lines written so far, since every further cure would change files with no line to show it.
// Standard input is no file a cure could change. True when the cures stopped for the failed
// write.
bool CureInfectedRows(ScanRun& scan, Console& console) {
    for (const RowRef& row : scan.InfectedRows()) {
        if (!console.Flush()) {
            return true;
        }
        if (StopSignal() != 0) {
            return false;
        }
        if (row->path == kStdinPath) {
            console.WriteError("-: standard input is not cured: it is no file that can be changed");
            continue;
        }
        // A cure of another row of the same file may have dealt with this one already.
        if (row->result.outcome == RowOutcome::Infected) {
            CureFile(scan, row->path, row->result.virus, row);
        }
    }
    return false;
}

LineChoice LinesFor(const CliOptions& options, const Console& console) {
    LineChoice lines;
    lines.format = LineFormat(options.format, console.StdoutIsTerminal(), options.reasons);
    lines.rows = !options.quiet;
    lines.infectedOnly = options.infectedOnly;
    lines.counters = !options.quiet && !options.noSummary;
    lines.flushEveryRow = options.lineBuffered || console.StdoutIsTerminal();
    return lines;
}

// Scans the paths of the list as they arrive, until its end or a stop. Before the list is
// waited for, the rows of the paths so far are written out: whoever feeds it may be waiting for
// them. Empty, or why the list could not be taken to its end.
std::string ScanListedPaths(ScanRun& scan, TargetScan& targets, PathList& list,
                            const CliOptions& options, Console& console) {
    bool stdinNamed = std::count(options.paths.begin(), options.paths.end(), kStdinPath) > 0;
    std::string path;
    const auto beforeWait = [&targets, &console] {
        targets.Finish();
        console.Flush();
    };
    while (scan.scanning.load()) {
        switch (list.Next(path, StopWakeFd(), beforeWait)) {
            case PathList::Got::Path:
                break;
            case PathList::Got::End:
                return {};
            case PathList::Got::Failed:
                return list.Error();
        }
        if (path == kStdinPath) {
            if (std::string conflict = ListedStdinConflict(options, stdinNamed);
                !conflict.empty()) {
                return conflict;
            }
            stdinNamed = true;
        }
        ScanPath(scan, targets, path);
    }
    return {};
}

int Scan(CliOptions options, std::optional<std::string> quarantine) {
    // The stop signals reach the scan until the process ends, from before the list is read: a
    // stop while it is awaited ends the command as a stop during the scan does.
    static ScanRun scan;
    scan.scanning = true;
    InstallStopSignals(scan.scanning);
    // Progress is drawn only for someone watching the terminal. It counts the files done: a pass
    // that counted them all first would read every folder twice, and on a slow share show
    // nothing for minutes.
    const bool showProgress = !options.quiet && isatty(STDERR_FILENO) == 1;
    Console console(showProgress);
    PathList list(options.nullSeparated ? '\0' : '\n');
    if (std::string error; !options.filesFrom.empty() && !list.Open(options.filesFrom, error)) {
        return Fail(console, error);
    }
    if (const std::string conflict = StdinConflict(options); !conflict.empty()) {
        return Fail(console, conflict);
    }
    CliReport report(console, LinesFor(options, console));
    scan.report = &report;
    scan.followLinks = options.followLinks;
    scan.oneFileSystem = options.oneFileSystem;
    scan.archives = options.archives;
    scan.archiveLimits = options.archiveLimits;
    scan.excludedFolders = options.excludedFolders;
    scan.quarantine = std::move(quarantine);
    // The scanning pass takes the paths in order until the scan is stopped, those of the
    // command line first.
    std::string listError;
    const auto scanPaths = [&] {
        TargetScan targets(scan);
        for (const std::string& path : options.paths) {
            if (!scan.scanning.load()) {
                return;
            }
            ScanPath(scan, targets, path);
        }
        if (!options.filesFrom.empty()) {
            listError = ScanListedPaths(scan, targets, list, options, console);
        }
        targets.Finish();
    };
    if (options.cure) {
        // A reader that went away is a failed write like any other, which stops the cures
        // and is reported, rather than a signal that ends the process unexplained.
        signal(SIGPIPE, SIG_IGN);
    }
    RunScanPasses(scan, /*withCountingPass=*/false, {}, scanPaths);
    if (!listError.empty()) {
        // The rows written stand, but the scan of the list is not whole: no cure, no counters.
        console.Finish();
        return Fail(console, listError);
    }
    const bool curesStopped = options.cure && CureInfectedRows(scan, console);
    report.WriteCounters();
    if (!console.Finish()) {
        return Fail(console, std::string("cannot write the results: ") + std::strerror(errno) +
                                 (curesStopped ? "; curing stopped at the failed write" : ""));
    }
    if (const int signal = StopSignal(); signal != 0) {
        return kExitSignalBase + signal;
    }
    return report.ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
    TakeClosedStandardDescriptors();
    // Names on a terminal are measured and escaped as characters of the user's locale.
    std::setlocale(LC_CTYPE, "");
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (!parsed.error.empty()) {
        WriteErrorLine(parsed.error + " (see talmoro-scan --help)");
        return kExitTrouble;
    }
    if (parsed.options.help) {
        return Answer(kUsage);
    }
    if (parsed.options.version) {
        return Answer(std::string("talmoro-scan ") + TALMORO_VERSION + "\n");
    }
    const std::optional<std::string> quarantine = ChosenQuarantine(parsed.options);
    const bool needsQuarantine =
        parsed.options.cure || parsed.options.quarantineAction != QuarantineAction::None;
    if (quarantine && quarantine->empty() && needsQuarantine) {
        std::fprintf(stderr,
                     "talmoro-scan: no quarantine folder: neither HOME nor XDG_DATA_HOME is "
                     "set (give --quarantine-dir=DIR, or --no-quarantine)\n");
        return kExitTrouble;
    }
    if (parsed.options.quarantineAction != QuarantineAction::None) {
        return RunQuarantineAction(parsed.options, *quarantine);
    }
    return Scan(parsed.options, quarantine);
}
