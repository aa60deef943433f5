#pragma once

#include <string>

// What the command line asks for.
struct CliOptions {
    bool help = false;
    bool cure = false;         // cure every infected file once the scan is over
    bool followLinks = false;  // follow symbolic links below the folder
    std::string folder;
};

// The outcome of reading the command line: the options, or why they make no sense.
struct ParsedCommandLine {
    CliOptions options;
    std::string error;  // empty when the command line is good
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The text of --help.
extern const char kUsage[];
