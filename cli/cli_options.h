#pragma once

#include <string>
#include <vector>

#include "inside/archive_scan.h"

// How the rows are written on stdout.
enum class OutputFormat {
    Text,  // "<path>\t<status>"
    Null,  // "<path>\0<status>": a path can hold any byte but NUL
    Json,  // one JSON object per line
};

// What the command line asks of the quarantine instead of a scan.
enum class QuarantineAction {
    None,
    List,     // --quarantine
    Restore,  // --restore=ID|PATH
    Purge,    // --purge
};

// What the command line asks for.
struct CliOptions {
    bool help = false;
    bool version = false;
    bool cure = false;           // cure every infected file once the scan is over
    bool infectedOnly = false;   // leave out the rows whose status is "OK"
    bool noSummary = false;      // leave out the counter lines
    bool quiet = false;          // nothing on stdout: the exit status answers
    bool followLinks = false;    // follow symbolic links to folders and files
    bool oneFileSystem = false;  // enter no folder on another file system than the named one
    std::vector<std::string> excludedFolders;  // patterns of folder names not to enter
    bool archives = true;                      // look inside files named as archives
    inside::ArchiveLimits archiveLimits;
    bool nullSeparated = false;  // NUL ends paths, on output and in the --files-from list
    bool lineBuffered = false;   // every row line is written out at once, "OK" rows too
    bool reasons = false;        // a row that could not be examined says why in its text line
    OutputFormat format = OutputFormat::Text;
    std::string filesFrom;      // a list of paths to scan ("-" for stdin); empty when none
    bool noQuarantine = false;  // a deletion removes the file for good
    std::string quarantineDir;  // the quarantine folder; empty for the user's own
    QuarantineAction quarantineAction = QuarantineAction::None;
    std::string restore;  // the id or original path that --restore names
    std::vector<std::string> paths;
};

// The outcome of reading the command line: the options, or why they make no sense.
struct ParsedCommandLine {
    CliOptions options;
    std::string error;  // empty when the command line is good
};

ParsedCommandLine ParseCommandLine(int argc, char* const* argv);

// The text of --help.
extern const char kUsage[];
