// talmoro-scan: the scan of the window, run from the command line on one folder.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_window.h"
#include "cli/console.h"
#include "cure/cure_file.h"
#include "engine/signatures.h"
#include "platform/file_find.h"
#include "scan/scan_state.h"
#include "scan/scan_worker.h"

namespace {

constexpr int kExitTrouble = 2;

int Fail(Console& console, const std::string& message) {
    console.WriteError(message);
    return kExitTrouble;
}

// Cures the infected rows one after the other, as double clicks on each would.
void CureInfectedRows(const CliWindow& window) {
    for (const RowRef& row : window.InfectedRows()) {
        CureFile(row->path, FindVirusByName(row->status.c_str()), row);
    }
}

int Scan(const CliOptions& options) {
    // Progress needs the count of files first, which costs a pass over the tree: only worth
    // it when someone watches the terminal.
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    Console console(showProgress);
    if (options.folder.size() >= sizeof g_szFolder) {
        return Fail(console, "folder path too long: " + options.folder);
    }
    if (platform::FileFind probe; !probe.FindFile(options.folder)) {
        return Fail(console, "cannot list folder " + options.folder + ": " + std::strerror(errno));
    }
    CliWindow window(console);
    g_hDlg = &window;
    std::memcpy(g_szFolder, options.folder.c_str(), options.folder.size() + 1);
    g_bFollowLinks = options.followLinks;
    g_bScanning = true;
    RunScan(showProgress);
    if (options.cure) {
        CureInfectedRows(window);
    }
    g_hDlg = nullptr;
    window.WriteCounters();
    if (!console.Finish()) {
        return Fail(console, std::string("cannot write the results: ") + std::strerror(errno));
    }
    return window.ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "talmoro-scan: %s (see talmoro-scan --help)\n", parsed.error.c_str());
        return kExitTrouble;
    }
    if (parsed.options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Scan(parsed.options);
}
