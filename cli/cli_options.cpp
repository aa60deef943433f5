/*
 * Turns the arguments of the program into a ParsedCommandLine and holds the text of --help.
 * getopt_long hands over one option at a time; its values are stored in a CliOptions, and the
 * first mistake ends the reading with a message in the error field. Rules that concern several
 * options together are checked after the loop, when all of them are known, so the order in which
 * the user wrote them does not matter there. The parser and its helpers share getopt's global
 * variables (optind, optopt, optarg, opterr), so two threads must not parse at the same time.
 * Callers look at the error first, since the options may be only half filled when it is set.
 */
#include "cli/cli_options.h"

#include <getopt.h>

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

// The extern declaration in the header gives this array external linkage; a const at namespace
// scope would otherwise be visible in this file alone. The limits quoted as defaults in the text
// are not set here: ParseCommandLine leaves archiveLimits as that type initialises it unless an
// option changes it, so text and type have to be changed together.
const char kUsage[] =
    "Usage: talmoro-scan [OPTION]... PATH...\n"
    "\n"
    "Scans files for the six known viruses. A folder is walked whole and every .exe and\n"
    ".com file in it is scanned; a file named as PATH is scanned whatever its name, and\n"
    "\"-\" scans what standard input holds as one file (a file named \"-\" is \"./-\").\n"
    "Prints one line per file, its path and its status separated by a tab, then the\n"
    "five counters of the scan. A line whose status is not \"OK\" is written out at once.\n"
    "Files named as archives (.zip .7z .rar .lzh .lha .cab .tar .tgz .tbz2 .txz .gz\n"
    ".bz2 .xz .zst .cpio .iso) are opened, whatever their format, and archives within\n"
    "them too: every .exe and .com member gets a line, its path being the archive's\n"
    "with \"//\" and the member's path inside each archive (GAME.ZIP//GAME/GAME.COM).\n"
    "Disk images (.img .ima .vfd .dsk .flp .hdd .vhd .vmdk, and an .iso that is no\n"
    "archive) are read the same way, never mounted or written: every partition (a\n"
    "level p1, p2, ... where there are several), file system and file in them\n"
    "(C.HDD//p1//DOS/GAME.EXE), and archives and images within them.\n"
    "A container or a member that cannot be read gets a line with an access error;\n"
    "a member is never cured.\n"
    "\n"
    "Options:\n"
    "  -i, --infected         print only the files whose status is not \"OK\"\n"
    "      --no-summary       leave out the five counter lines\n"
    "  -q, --quiet            print nothing on standard output; the exit status answers\n"
    "  -0, --null             end each path with a NUL byte instead of the tab, and read\n"
    "                         the --files-from list as NUL-separated\n"
    "      --json             write JSON Lines (see below)\n"
    "      --line-buffered    write out every line at once, not only those whose status\n"
    "                         is not \"OK\" (which always are)\n"
    "      --reasons          end the line of a file or folder that could not be read\n"
    "                         with a third field: why (a reason code such as\n"
    "                         permission or io_error, and the system's message)\n"
    "      --files-from=FILE  also scan the paths listed in FILE, one a line (NUL-separated\n"
    "                         with -0); \"-\" reads the list from standard input\n"
    "  -L, --follow-links     follow symbolic links to folders and files; a real folder\n"
    "                         is never entered twice in one scan\n"
    "  -x, --one-file-system  enter no folder on another file system than the folder\n"
    "                         named as PATH (such as mounted shares and snapshots)\n"
    "      --exclude-dir=GLOB enter no folder whose name matches the shell pattern GLOB\n"
    "                         (such as .snapshot, @eaDir or '#snapshot'); may be given\n"
    "                         more than once; a folder named as PATH is always walked\n"
    "      --no-archives      open no archive and no disk image: scan .exe and .com\n"
    "                         files only\n"
    "      --max-archive-depth=N  open archives and disk images within one another\n"
    "                         down to N levels (default 8); one deeper is reported as\n"
    "                         not checked\n"
    "      --max-archive-bytes=SIZE  read at most SIZE bytes of members, at all levels,\n"
    "                         per archive or image in the walk (default 16G; K, M, G,\n"
    "                         T suffixes); past it the rest is reported as not checked\n"
    "      --max-archive-members=N  read at most N members of one archive or files of\n"
    "                         one disk image (default 1000000)\n"
    "      --cure             after the scan, cure every infected file: restore the\n"
    "                         program in place, or delete it where nothing is left to\n"
    "                         restore; each new status is printed as another line,\n"
    "                         and once a line cannot be written no further cure starts\n"
    "\n"
    "A deleted file is moved into the quarantine, from where it can be restored:\n"
    "      --quarantine-dir=DIR  the quarantine folder (by default\n"
    "                         $XDG_DATA_HOME/talmoro/quarantine, or\n"
    "                         ~/.local/share/talmoro/quarantine)\n"
    "      --no-quarantine    delete for good instead, without a copy\n"
    "      --quarantine       list the files in the quarantine: id, time, virus and\n"
    "                         original path, separated by tabs\n"
    "      --restore=ID|PATH  put a file of the quarantine back where it was (by its id,\n"
    "                         or the newest one from that path); never over a file there\n"
    "      --purge            remove every file from the quarantine, without asking\n"
    "\n"
    "  -h, --help             show this text and exit\n"
    "  -V, --version          show the version and exit\n"
    "  --                     end of the options: every argument after it is a PATH\n"
    "\n"
    "On a terminal, control characters in names are shown escaped (\\t, \\n, \\033...);\n"
    "into files and pipes names are written as they are: use -0 or --json for names\n"
    "that may hold a tab or a newline.\n"
    "\n"
    "JSON Lines (--json): one object per line, for each file\n"
    "  {\"version\":1,\"type\":\"file\",\"path\":PATH,\"status\":STATUS,\"virus\":NAME}\n"
    "(a member of an archive has \"members\":[PATH,...] after the archive's PATH, one\n"
    "for each level; \"type\" is \"folder\" for a folder that could not be listed, with\n"
    "the status "
    "access_error, and \"cure\" for a line written by --cure), then\n"
    "  "
    "{\"version\":1,\"type\":\"summary\",\"checked\":N,\"infected\":N,\"cured\":N,\"deleted\":N,"
    "\"seconds\":N}\n"
    "STATUS is one of ok, infected, access_error, cured, deleted; NAME is the virus name\n"
    "or null; PATH is {\"text\":\"...\"} when the path is valid UTF-8, otherwise\n"
    "{\"bytes\":\"...\"} holding its bytes in base64. \"version\" is the format's version.\n"
    "A file or folder that could not be read (access_error, not a cure's line) also has\n"
    "  \"reason\":REASON,\"error\":MESSAGE\n"
    "REASON is one of permission, missing, not_regular, changed, io_error,\n"
    "too_many_open_files, other, encrypted, damaged (an archive that cannot be read),\n"
    "limit_reached (an archive limit ended its reading); MESSAGE is the system's message\n"
    "for its error, or null.\n"
    "\n"
    "Exit status: 0 when every file is clean; 1 when a virus was found (cured or not);\n"
    "otherwise 2 when a file or folder could not be read or the command line is wrong;\n"
    "2 also when the results, this text or the version could not be written;\n"
    "128+N when signal N (Ctrl-C, SIGTERM, SIGHUP) stopped the scan, after the lines\n"
    "decided so far and the counters were written. --quarantine, --restore and --purge\n"
    "exit with 0 when done, 2 when refused or failed.\n";

namespace {

// Long options have values of their own, apart from the short ones, so that an error can tell
// which of the two forms the user wrote.
enum LongOption : int {
    // 256 lies above every value a char option can have, so a value below it means a short option
    // and one from it upwards a long one. OptionAsWritten and the default case of the parser
    // compare with kInfected for this, so it has to stay the first and lowest of these values.
    kInfected = 256,
    kNoSummary,
    kQuiet,
    kNull,
    kJson,
    kLineBuffered,
    kReasons,
    kFilesFrom,
    kFollowLinks,
    kOneFileSystem,
    kExcludeDir,
    kNoArchives,
    kMaxArchiveDepth,
    kMaxArchiveBytes,
    kMaxArchiveMembers,
    kCure,
    kQuarantineDir,
    kNoQuarantine,
    // Belongs to --quarantine, which lists the files; --quarantine-dir and --no-quarantine have
    // values of their own.
    kList,
    kRestore,
    kPurge,
    kHelp,
    kVersion,
};

// With a null flag pointer getopt_long returns the last field of the row, which is what the switch
// in ParseCommandLine selects on. An unambiguous beginning of a name is accepted too, such as
// --inf for --infected, so a new name can make a shortening ambiguous that worked before. The row
// of zeros ends the table and has to stay last.
const option kOptions[] = {
    {"infected", no_argument, nullptr, kInfected},
    {"no-summary", no_argument, nullptr, kNoSummary},
    {"quiet", no_argument, nullptr, kQuiet},
    {"null", no_argument, nullptr, kNull},
    {"json", no_argument, nullptr, kJson},
    {"line-buffered", no_argument, nullptr, kLineBuffered},
    {"reasons", no_argument, nullptr, kReasons},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"follow-links", no_argument, nullptr, kFollowLinks},
    {"one-file-system", no_argument, nullptr, kOneFileSystem},
    {"exclude-dir", required_argument, nullptr, kExcludeDir},
    {"no-archives", no_argument, nullptr, kNoArchives},
    {"max-archive-depth", required_argument, nullptr, kMaxArchiveDepth},
    {"max-archive-bytes", required_argument, nullptr, kMaxArchiveBytes},
    {"max-archive-members", required_argument, nullptr, kMaxArchiveMembers},
    {"cure", no_argument, nullptr, kCure},
    {"quarantine-dir", required_argument, nullptr, kQuarantineDir},
    {"no-quarantine", no_argument, nullptr, kNoQuarantine},
    {"quarantine", no_argument, nullptr, kList},
    {"restore", required_argument, nullptr, kRestore},
    {"purge", no_argument, nullptr, kPurge},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Takes one of the quarantine's actions; an error when another was asked for already.
std::string TakeAction(CliOptions& options, QuarantineAction action) {
    // Asking for the same action twice is no error; only a different second one is. The action
    // chosen first stays in place when the second is refused, and an empty string means success.
    if (options.quarantineAction != QuarantineAction::None && options.quarantineAction != action) {
        return "options --quarantine, --restore and --purge go one at a time";
    }
    options.quarantineAction = action;
    return {};
}

// A count written in decimal, with one of the suffixes K, M, G, T (powers of 1024) where
// `withSuffix`; nothing where it is no such number or does not fit.
std::optional<std::uint64_t> ParseCount(std::string_view text, bool withSuffix) {
    // The suffix is cut off first and kept as a shift, then the rest has to be digits to its very
    // end. "16G" finds G at index 2, so the shift is 30, and "16" becomes 16 << 30 = 17179869184.
    int shift = 0;
    if (withSuffix && !text.empty()) {
        const std::string_view suffixes = "KMGT";
        // Only the last character is looked at, and only in upper case: "8k" and "8KB" keep their
        // letters and fail as numbers below.
        if (const std::size_t at = suffixes.find(text.back()); at != std::string_view::npos) {
            shift = 10 * static_cast<int>(at + 1);
            text.remove_suffix(1);
        }
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading space or sign for an unsigned type and stops at the first
    // character that is no digit, so the comparison with the end refuses "12x". A lone "K" is
    // empty by now and refused as well. The last test keeps the shift from losing high bits: with
    // T the limit is max >> 40 = 16777215, so "16777215T" fits and "16777216T" does not.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}

// The option getopt_long has just turned down, as the user wrote it.
std::string OptionAsWritten(char* const* argv) {
    // For a short option getopt_long leaves its character in optopt, which also names the right
    // one within a group: "-iz" gives "-z". An unknown long option leaves 0 there, and a known one
    // turned down leaves its value from LongOption; both go on to the code below.
    if (optopt > 0 && optopt < kInfected) {
        return std::string("-") + static_cast<char>(optopt);
    }
    // A long option: getopt_long has moved past its argument.
    const std::string written = argv[optind - 1];
    // "--quiet=yes" is cut to "--quiet"; without a '=' find returns npos and the whole argument is
    // kept.
    return written.substr(0, written.find('='));
}

}  // namespace

// Never prints or exits: the outcome, good or bad, is in the returned value. The arguments must
// outlive the call only, as the values are copied into strings.
ParsedCommandLine ParseCommandLine(int argc, char* const* argv) {
    ParsedCommandLine parsed;
    CliOptions& options = parsed.options;
    opterr = 0;  // errors are ours to word
    optind = 0;  // a full restart of getopt's own state
    // Goes round once per option, not once per argument: "-iq0" is three rounds, which works
    // because no short option takes a value. parsed.error is empty at the start of each round,
    // since a round that sets it returns.
    for (;;) {
        // Leading ':' tells a missing value from an unknown option.
        const int option = getopt_long(argc, argv, ":iq0LxhV", kOptions, nullptr);
        // Comes when the options are used up or "--" was met; optind then stands at the first
        // argument that is no option.
        if (option == -1) {
            break;
        }
        switch (option) {
            case 'i':
            case kInfected:
                options.infectedOnly = true;
                break;
            case kNoSummary:
                options.noSummary = true;
                break;
            case 'q':
            case kQuiet:
                options.quiet = true;
                break;
            case '0':
            case kNull:
                options.nullSeparated = true;
                break;
            case kJson:
                options.format = OutputFormat::Json;
                break;
            case kLineBuffered:
                options.lineBuffered = true;
                break;
            case kReasons:
                options.reasons = true;
                break;
            case kFilesFrom:
                options.filesFrom = optarg;
                // An empty filesFrom stands for "no list", so "--files-from=" would otherwise look
                // as if the option had not been given. If the option is repeated, the last file
                // counts.
                if (options.filesFrom.empty()) {
                    parsed.error = "option --files-from needs a file name";
                    return parsed;
                }
                break;
            case 'L':
            case kFollowLinks:
                options.followLinks = true;
                break;
            case 'x':
            case kOneFileSystem:
                options.oneFileSystem = true;
                break;
            case kExcludeDir:
                // Collects, unlike the other options with a value, where a later one replaces the
                // earlier.
                options.excludedFolders.emplace_back(optarg);
                if (options.excludedFolders.back().empty()) {
                    parsed.error = "option --exclude-dir needs a pattern";
                    return parsed;
                }
                break;
            case kNoArchives:
                options.archives = false;
                break;
            case kMaxArchiveDepth:
            case kMaxArchiveBytes:
            case kMaxArchiveMembers: {
                // Only the byte limit may have a suffix: --max-archive-bytes=2M gives 2097152,
                // while --max-archive-depth=2M is refused. Zero is accepted for all three.
                const std::optional<std::uint64_t> value =
                    ParseCount(optarg, option == kMaxArchiveBytes);
                if (!value) {
                    parsed.error = "option " + OptionAsWritten(argv) + " needs a number";
                    return parsed;
                }
                if (option == kMaxArchiveDepth) {
                    options.archiveLimits.maxDepth = static_cast<std::size_t>(*value);
                } else if (option == kMaxArchiveBytes) {
                    options.archiveLimits.maxBytes = *value;
                } else {
                    options.archiveLimits.maxMembers = *value;
                }
                break;
            }
            case kCure:
                options.cure = true;
                break;
            case kQuarantineDir:
                options.quarantineDir = optarg;
                // Empty means the user's own quarantine folder, so an empty value is refused here
                // instead of silently choosing that one.
                if (options.quarantineDir.empty()) {
                    parsed.error = "option --quarantine-dir needs a folder";
                    return parsed;
                }
                break;
            case kNoQuarantine:
                options.noQuarantine = true;
                break;
            case kList:
                // An error set by the three quarantine actions does not return here but is caught
                // by the test after the switch.
                parsed.error = TakeAction(options, QuarantineAction::List);
                break;
            case kRestore:
                options.restore = optarg;
                parsed.error = TakeAction(options, QuarantineAction::Restore);
                // The clash with another action is reported first; a missing id is looked for only
                // when there is none.
                if (parsed.error.empty() && options.restore.empty()) {
                    parsed.error = "option --restore needs an id or a path";
                }
                break;
            case kPurge:
                parsed.error = TakeAction(options, QuarantineAction::Purge);
                break;
            case 'h':
            case kHelp:
                // Reading goes on after --help and --version, so a wrong option behind them is
                // still an error.
                options.help = true;
                break;
            case 'V':
            case kVersion:
                options.version = true;
                break;
            case ':':
                parsed.error = "option " + OptionAsWritten(argv) + " needs a value";
                return parsed;
            default:
                // A known long option given a value it does not take, or an unknown one.
                parsed.error =
                    (optopt >= kInfected ? "option " + OptionAsWritten(argv) + " takes no value"
                                         : "unknown option " + OptionAsWritten(argv));
                return parsed;
        }
        if (!parsed.error.empty()) {
            return parsed;
        }
    }
    // Done after the loop so that --json wins over -0 in either order. nullSeparated stays set
    // even then, because it also says how the --files-from list is split.
    if (options.nullSeparated && options.format == OutputFormat::Text) {
        options.format = OutputFormat::Null;
    }
    // GNU getopt_long moves arguments that are no options behind the options as it goes, so in
    // "GAME -q" the path is found here too, unless POSIXLY_CORRECT is set, which ends the options
    // at the first path. A lone "-" is no option to getopt and arrives as a path.
    for (int i = optind; i < argc; ++i) {
        options.paths.emplace_back(argv[i]);
    }
    const bool quarantineAction = options.quarantineAction != QuarantineAction::None;
    // Only the first rule broken is reported. --no-quarantine clashes with a named folder as well
    // as with the three actions.
    if (options.noQuarantine && (quarantineAction || !options.quarantineDir.empty())) {
        parsed.error = "option --no-quarantine goes with no other quarantine option";
    } else if (quarantineAction && (!options.paths.empty() || !options.filesFrom.empty())) {
        // --quarantine takes no value, so in "--quarantine DIR" the folder counts as a path and
        // ends up here.
        parsed.error = "options --quarantine, --restore and --purge take no path to scan";
    } else if (options.paths.empty() && options.filesFrom.empty() && !options.help &&
               !options.version && !quarantineAction) {
        // --help and --version lift this rule alone; the two clashes above are reported even when
        // they are given.
        parsed.error = "no path given";
    }
    return parsed;
}
