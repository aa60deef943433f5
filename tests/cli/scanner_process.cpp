/*
 * Starts the scanner in a forked child with chosen descriptors, folder, rights and environment,
 * then gathers its exit status and output. RunScanner forks, the child passes through ExecScanner,
 * which replaces it or exits, and the parent waits before it reads the output files. RunOnTerminal
 * and WithoutRootsRights::Run go through RunScanner with a Surroundings of their own, while
 * StartScanner leaves the waiting to its caller. ExecScanner refuses an empty dataHome, so whoever
 * calls it must fill that in first.
 */
#include "tests/cli/scanner_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/signatures.h"
#include "tests/support/temp_dir.h"

namespace cli_testing {

using testing_support::TempDir;

std::string ComVirus() {
    const VirusSignature& signature = g_signatures[0];
    return "MZ" +
           std::string(reinterpret_cast<const char*>(signature.abPattern), signature.cbPattern) +
           "tail";
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    // An error ends the loop just as the end of file does: on Linux, a pseudo-terminal's master
    // gives EIO once the last terminal descriptor is closed.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

Surroundings InFolder(const std::string& directory) {
    Surroundings around;
    around.directory = directory;
    return around;
}

Surroundings WithStdin(const std::string& text) {
    Surroundings around;
    around.stdinText = text;
    return around;
}

[[noreturn]] void ExecScanner(const std::vector<std::string>& args, int in, int out, int err,
                              const Surroundings& around) {
    // The order matters: the folder is entered with the original rights, the group changes before
    // the user because setuid takes away the right to change it, and stdout is closed only after
    // dup2 has put it in place. A descriptor passed in as -1 also ends in status 127.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        (!around.directory.empty() && chdir(around.directory.c_str()) != 0) ||
        (around.asNobody && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) ||
        (around.stdoutClosed && close(1) != 0)) {
        _exit(127);
    }
    if (around.fileSizeLimit != 0) {
        // Past the limit a write fails instead of the process being killed.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{around.fileSizeLimit, around.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(127);
        }
    }
    // As a shell starts it, whatever this test program does with SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    // Names on a terminal are read as characters of the locale: one fixed UTF-8 locale.
    setenv("LC_ALL", "C.UTF-8", 1);
    // Never the quarantine of the user who runs the tests.
    if (around.dataHome.empty() || setenv("XDG_DATA_HOME", around.dataHome.c_str(), 1) != 0) {
        _exit(127);
    }
    std::vector<char*> argv{
        const_cast<char*>(around.program.empty() ? TALMORO_SCAN_PATH : around.program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the buffered output that
    // fork copied from the test program.
    _exit(127);
}

pid_t StartScanner(const std::vector<std::string>& args, int in, int out,
                   const std::string& outputs) {
    const pid_t child = fork();
    if (child == 0) {
        Surroundings around;
        around.dataHome = outputs + "/data";
        ExecScanner(args, in, out, open((outputs + "/err").c_str(), O_WRONLY | O_CREAT, 0600),
                    around);
    }
    if (child < 0) {
        ADD_FAILURE() << "no child process";
    }
    // The caller has to reap the child with WaitForExit, which also takes -1 and reports it.
    return child;
}

int WaitForExit(pid_t child) {
    int status = 0;
    // A negative pid must be caught before waitpid, where -1 means any child. Death by a signal is
    // a failure here, whereas a failed setup in ExecScanner comes back as an ordinary status 127.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "talmoro-scan did not run to an exit";
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string Slurp(const std::string& path) {
    const std::vector<std::uint8_t> bytes = testing_support::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

Outcome RunScanner(const std::vector<std::string>& args, const Surroundings& around) {
    TempDir outputs;
    const std::string inPath = outputs.str() + "/in";
    const std::string outPath = outputs.str() + "/out";
    const std::string errPath = outputs.str() + "/err";
    outputs.Write("in", around.stdinText);
    Surroundings withData = around;
    if (withData.dataHome.empty()) {
        withData.dataHome = outputs.str() + "/data";
    }
    const pid_t child = fork();
    if (child == 0) {
        // Files are opened before ExecScanner changes folder or user: relative paths keep the
        // test's meaning, and nobody can use descriptors it could not open itself.
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out =
            around.stdoutFd >= 0
                ? around.stdoutFd
                : open(around.stdoutPath.empty() ? outPath.c_str() : around.stdoutPath.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = around.stderrFd >= 0
                            ? around.stderrFd
                            : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ExecScanner(args, in, out, err, withData);
    }
    Outcome outcome;
    outcome.status = WaitForExit(child);
    // Output sent to a descriptor or path of the caller's is left for the caller to read. With
    // stdoutClosed the file still exists, since the child opened it before closing descriptor 1.
    if (around.stdoutFd < 0 && around.stdoutPath.empty()) {
        outcome.out = Slurp(outPath);
    }
    if (around.stderrFd < 0) {
        outcome.err = Slurp(errPath);
    }
    return outcome;
}

WithoutRootsRights::WithoutRootsRights() : program_(TALMORO_SCAN_PATH) {
    if (geteuid() != 0) {
        return;
    }
    namespace fs = std::filesystem;
    constexpr fs::perms kEveryoneRuns = fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec;
    place_.emplace();
    program_ = place_->str() + "/talmoro-scan";
    std::error_code error;
    fs::permissions(place_->path(), kEveryoneRuns, error);
    // Each call clears `error` when it succeeds, so a later step runs only while it is clear and
    // the first failure is the one reported.
    if (!error) {
        fs::copy_file(TALMORO_SCAN_PATH, program_, error);
    }
    if (!error) {
        fs::permissions(program_, kEveryoneRuns, error);
    }
    if (error) {
        whyNot_ = "cannot place a copy of talmoro-scan at " + program_ + ": " + error.message();
        return;
    }
    // Tried in a child, because the test program could not take its rights back after setuid.
    // access checks the real user, which setuid changes too when root calls it.
    const pid_t child = fork();
    if (child == 0) {
        _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 && access(program_.c_str(), X_OK) == 0
                  ? 0
                  : 1);
    }
    if (WaitForExit(child) != 0) {
        whyNot_ = "nobody (uid " + std::to_string(kNobody) + ") cannot run " + program_ +
                  ": a folder above it keeps other users out (see TMPDIR)";
    }
}

Outcome WithoutRootsRights::Run(const std::vector<std::string>& args) const {
    Surroundings around;
    around.program = program_;
    around.asNobody = place_.has_value();
    return RunScanner(args, around);
}

Outcome RunOnTerminal(const std::vector<std::string>& args, std::string& shown, TerminalUse use,
                      const std::string& directory) {
    int master = -1;
    int terminal = -1;
    termios raw{};
    cfmakeraw(&raw);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = use.columns;
    if (openpty(&master, &terminal, nullptr, &raw, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    const Outcome outcome = RunScanner(args, [&] {
        Surroundings around = InFolder(directory);
        around.stdoutFd = use.stdoutThere ? terminal : -1;
        around.stderrFd = use.stderrThere ? terminal : -1;
        return around;
    }());
    // This process's own copy must go before ReadAll, or the master would never report an end and
    // the read would wait forever.
    close(terminal);
    shown = ReadAll(master);
    close(master);
    return outcome;
}

std::string Counters(unsigned checked, unsigned infected, unsigned cured, unsigned deleted) {
    // Counters(3, 1) gives 3 checked, 1 infected, and 0 for cured, deleted and time.
    return "Проверено: " + std::to_string(checked) +
           "\nИнфицированных: " + std::to_string(infected) +
           "\nИсцелено: " + std::to_string(cured) + "\nУдалено: " + std::to_string(deleted) +
           "\nВремя проверки: 0\n";
}

}  // namespace cli_testing
