#pragma once

// Runs the built talmoro-scan in a child process as a user would, with its standard
// descriptors where a test wants them, and collects what it wrote and how it ended.

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace cli_testing {

inline const std::string kAccessError = "Ошибка доступа, пропущен";

// Pattern 0, "COM virus", inside a few other bytes. Taken from the table at run time: a test
// program that held it would itself be found infected.
std::string ComVirus();

// What a run wrote on stdout and stderr, and its exit status (-1: no exit).
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Everything `fd` gives until its end.
std::string ReadAll(int fd);

// Where a run finds its descriptors, folder and rights.
struct Surroundings {
    int stdoutFd = -1;          // stdout into this descriptor (a terminal) rather than a file
    int stderrFd = -1;          // the same for stderr
    std::string stdoutPath;     // stdout into this file (such as /dev/full) rather than a fresh one
    std::string stdinText;      // what stdin holds (empty by default)
    std::string directory;      // the working directory, when not this process's own
    bool asNobody = false;      // run as `nobody` (only root can), so that modes stop it
    std::string program;        // the program run, when not the built talmoro-scan
    bool stdoutClosed = false;  // start with no stdout at all
    rlim_t fileSizeLimit = 0;   // writes past this offset of any file fail (EFBIG), when not 0
    std::string dataHome;       // XDG_DATA_HOME, where the quarantine goes; a fresh one by default
};

Surroundings InFolder(const std::string& directory);

Surroundings WithStdin(const std::string& text);

constexpr uid_t kNobody = 65534;

// In a forked child: sets up the descriptors and runs talmoro-scan; never returns.
[[noreturn]] void ExecScanner(const std::vector<std::string>& args, int in, int out, int err,
                              const Surroundings& around);

// Starts talmoro-scan in a child with stdin from `in` and stdout into `out`; stderr goes into
// `outputs`/err and the quarantine under `outputs`/data. The child's pid, or -1 (a failure of the
// test).
pid_t StartScanner(const std::vector<std::string>& args, int in, int out,
                   const std::string& outputs);

// The exit status of `child`; a failure of the test when it did not exit.
int WaitForExit(pid_t child);

// The bytes of a file.
std::string Slurp(const std::string& path);

// Runs talmoro-scan with `args`, stdout and stderr into files unless `around` says otherwise.
Outcome RunScanner(const std::vector<std::string>& args, const Surroundings& around = {});

// Runs talmoro-scan without root's rights, so that modes stop it. As root, a copy of it runs as
// `nobody` from a fresh folder that every user may enter: the checkout may lie where `nobody`
// cannot (root's home folder, a 0700 temporary folder). As any other user, the built program
// runs as that user.
class WithoutRootsRights {
  public:
    WithoutRootsRights();
    // Why no such run can be made here (a test then skips), empty when it can.
    const std::string& WhyNot() const { return whyNot_; }
    Outcome Run(const std::vector<std::string>& args) const;

  private:
    std::optional<testing_support::TempDir> place_;
    std::string program_;
    std::string whyNot_;
};

// Which of stdout and stderr a run has on a terminal.
struct TerminalUse {
    bool stdoutThere = false;  // stdout on the terminal (it goes to a file otherwise)
    bool stderrThere = true;   // the same for stderr
    unsigned short columns = 80;
};

// Runs talmoro-scan with stderr, stdout or both on a terminal (a raw one: bytes pass unchanged);
// `shown` receives what the terminal got.
Outcome RunOnTerminal(const std::vector<std::string>& args, std::string& shown,
                      TerminalUse use = {}, const std::string& directory = {});

// The five counter lines of a scan that took under a second.
std::string Counters(unsigned checked, unsigned infected, unsigned cured = 0, unsigned deleted = 0);

}  // namespace cli_testing
