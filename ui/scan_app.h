#pragma once

#include <cstdio>
#include <optional>
#include <string>

// The application: its whole working life is the main window, run modally.
class CScanApp {
  public:
    // Reads the command line left after the toolkit took its own options: nothing, or the
    // folder to scan at once. False (with a line on stderr) for anything else.
    bool ParseCommandLine(int argc, char* argv[]);
    // Runs the main window until it closes; false, so that the program then ends.
    bool InitInstance();

  private:
    std::optional<std::string> folderToScan_;
};

extern CScanApp theApp;

// Answers --help, -h and --version anywhere on the command line by a text on `out`, before the
// toolkit starts: it needs a display, which a terminal asking for help may not have. True when
// one was given, and the program then ends without a window.
bool PrintInfoOption(int argc, char* argv[], std::FILE* out);

// `folder` (path bytes, as given) made absolute against the current folder, without "." parts
// or doubled separators, so that the rows show whole paths.
std::string AbsoluteFolder(const std::string& folder);
