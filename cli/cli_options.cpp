#include "cli/cli_options.h"

#include <string_view>

const char kUsage[] =
    "Usage: talmoro-scan [--cure] [-L] [--help] [--] FOLDER\n"
    "\n"
    "Scans every .exe and .com file in the tree under FOLDER for the six known viruses.\n"
    "Prints one line per file, its path and its status separated by a tab, then the\n"
    "counters of the scan.\n"
    "\n"
    "  --cure   after the scan, cure every infected file: restore the program in place,\n"
    "           or delete it where nothing is left to restore; each new status is\n"
    "           printed as another line for that file\n"
    "  -L, --follow-links\n"
    "           follow symbolic links below FOLDER, to folders and to files; a folder\n"
    "           is still entered only once (without it, links below FOLDER are neither\n"
    "           entered nor listed; FOLDER itself may be a link either way)\n"
    "  --help   show this text and exit\n"
    "\n"
    "Exit status: 0 when every file is clean; 1 when a virus was found (cured or not);\n"
    "otherwise 2 when a file or a folder below FOLDER could not be read, FOLDER cannot be\n"
    "listed, or the command line is wrong.\n";

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    bool optionsEnded = false;
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--cure") {
            parsed.options.cure = true;
        } else if (!optionsEnded && (arg == "-L" || arg == "--follow-links")) {
            parsed.options.followLinks = true;
        } else if (!optionsEnded && arg == "--help") {
            parsed.options.help = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            parsed.error = "unknown option " + std::string(arg);
            return parsed;
        } else if (haveFolder) {
            parsed.error = "more than one folder given";
            return parsed;
        } else {
            parsed.options.folder = arg;
            haveFolder = true;
        }
    }
    if (!haveFolder && !parsed.options.help) {
        parsed.error = "no folder given";
    }
    return parsed;
}
