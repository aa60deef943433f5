/*
 * Turns the command line into one run of the main window. An information option is answered with
 * text alone. Otherwise the folder argument, if given, is made absolute and held in the
 * application object until InitInstance passes it to the dialog, so parsing has to come before
 * InitInstance.
 */
#include "ui/scan_app.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/quarantine_store.h"
#include "ui/scan_dlg.h"
#include "ui/version_info.h"

CScanApp theApp;

namespace {

constexpr const char* kHelpText =
    "usage: talmoro [FOLDER]\n"
    "Opens the scanner's window; with FOLDER, scans it at once.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "A folder whose name begins with '-' is given as ./-name. The window's keys are described\n"
    "in talmoro(1); talmoro-scan(1) scans from a terminal.\n";

}  // namespace

bool PrintInfoOption(int argc, char* argv[], std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        // The first match wins: "--version --help" prints only the version.
        const std::string_view option = argv[i];
        if (option == "-h" || option == "--help") {
            std::fputs(kHelpText, out);
            return true;
        }
        if (option == "--version") {
            std::fprintf(out, "talmoro %s\n", kApplicationVersion);
            return true;
        }
    }
    return false;
}

bool CScanApp::ParseCommandLine(int argc, char* argv[]) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: talmoro [FOLDER]\n");
        return false;
    }
    if (argc == 2) {
        folderToScan_ = AbsoluteFolder(argv[1]);
    }
    return true;
}

bool CScanApp::InitInstance() {
    // The window's cures move what they delete into the user's quarantine, where there is one.
    if (std::string quarantine = platform::DefaultQuarantineFolder(); !quarantine.empty()) {
        // Set before the dialog is built: its constructor reads g_scan.quarantine to decide
        // whether the list offers the quarantine.
        g_scan.quarantine = std::move(quarantine);
    }
    CScanDlg dlg;
    if (folderToScan_) {
        // Only stores the folder; the scan starts from the dialog's showEvent, so this must
        // precede exec().
        dlg.ScanOnOpen(*folderToScan_);
    }
    dlg.exec();
    return false;
}

std::string AbsoluteFolder(const std::string& folder) {
    std::string whole = folder;
    if (folder.empty() || folder.front() != '/') {
        std::vector<char> cwd(4096);
        // ERANGE means the buffer is too short, so it doubles (4096, 8192, ...) until the path
        // fits.
        while (getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE) {
                return folder;  // left relative: the scan then finds what it can
            }
            cwd.resize(cwd.size() * 2);
        }
        // From "/" this gives "//name"; the loop below drops the empty part.
        whole = std::string(cwd.data()) + "/" + folder;
    }
    std::string clean;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos) {
            end = whole.size();
        }
        const std::string_view part(whole.data() + start, end - start);
        // With "/home/u" current, "./a//b/" becomes "/home/u/a/b". A ".." stays, since removing it
        // by text could name another folder when the part before it is a symbolic link.
        if (!part.empty() && part != ".") {
            clean += '/';
            clean += part;
        }
        start = end + 1;
    }
    return clean.empty() ? "/" : clean;
}
