// talmoro-scan on long runs: findings written out the moment they are made, progress from the
// start with each folder read once, and standard input scanned as a file.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/dos_samples.h"
#include "tests/cli/scanner_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace cli_testing;
using testing_support::TempDir;

// A scan that stays running: its last path is "-", standard input, which the test holds open
// and never writes. Every line of the paths before it is decided by then; what has reached
// stdout is what the scan wrote out at once.
class HeldScan {
  public:
    // stdout goes into `stdoutFd`, stderr into a file.
    HeldScan(std::vector<std::string> args, int stdoutFd) {
        int stdinPipe[2];
        if (pipe(stdinPipe) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        args.emplace_back("-");
        fcntl(stdinPipe[1], F_SETFD, FD_CLOEXEC);
        child_ = StartScanner(args, stdinPipe[0], stdoutFd, outputs_.str());
        close(stdinPipe[0]);
        stdinWriteEnd_ = stdinPipe[1];
    }
    HeldScan(const HeldScan&) = delete;
    HeldScan& operator=(const HeldScan&) = delete;

    // Kills the scan as the OOM killer or `timeout -s KILL` would: nothing of it runs after.
    ~HeldScan() {
        KillAndWait();
        close(stdinWriteEnd_);
    }

    // Reads `from` until `awaited` has come, then kills the scan and reads the rest: all that
    // the scan had written out.
    std::string OutputWhenKilledAfter(int from, const std::string& awaited) {
        std::string out;
        char buffer[4096];
        while (out.find(awaited) == std::string::npos) {
            const ssize_t got = read(from, buffer, sizeof buffer);
            if (got <= 0) {
                ADD_FAILURE() << "the output ended before the awaited line: " << out;
                return out;
            }
            out.append(buffer, static_cast<std::size_t>(got));
        }
        KillAndWait();
        return out;
    }

  private:
    // Only ever the one child: a pid of -1 would name every process there is.
    void KillAndWait() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

    TempDir outputs_;
    pid_t child_ = -1;
    int stdinWriteEnd_ = -1;
};

struct HeldCase {
    const char* what;
    std::vector<std::string> options;
    const char* file;     // the one file scanned before standard input
    bool infected;        // whether it holds a virus
    const char* awaited;  // its line, after the path
};

const HeldCase kHeldCases[] = {
    {"a finding", {}, "found.exe", true, "\tCOM virus\n"},
    {"a finding with -i", {"-i", "--no-summary"}, "found.exe", true, "\tCOM virus\n"},
    {"a finding in JSON",
     {"--json"},
     "found.exe",
     true,
     R"("virus":"COM virus"})"
     "\n"},
    {"a clean file with --line-buffered", {"--line-buffered"}, "clean.exe", false, "\tOK\n"},
};

// Into a pipe, a finding (and with --line-buffered any row) is out before the scan goes on, so
// a run killed without warning has lost none of them. Nothing else is out: the counters come at
// the end.
TEST(CliStreamTest, RowsAreWrittenOutWhenDecidedIntoAPipe) {
    for (const HeldCase& c : kHeldCases) {
        SCOPED_TRACE(c.what);
        TempDir tree;
        const std::string path = tree.Write(c.file, c.infected ? ComVirus() : "clean").string();
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        std::vector<std::string> args = c.options;
        args.push_back(path);
        std::string out;
        {
            HeldScan scan(args, pipeFds[1]);
            close(pipeFds[1]);
            out = scan.OutputWhenKilledAfter(pipeFds[0], c.awaited);
        }
        out += ReadAll(pipeFds[0]);
        close(pipeFds[0]);
        EXPECT_EQ(out.find(path), out.rfind(path)) << out;
        const std::size_t at = out.find(c.awaited);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at + std::string(c.awaited).size()), "") << out;
    }
}

// On a terminal every row is out at once, even when stderr goes elsewhere and no progress line
// is drawn.
TEST(CliStreamTest, EveryRowIsWrittenOutOnATerminalWhateverStderrIs) {
    TempDir tree;
    const std::string path = tree.Write("clean.exe", "clean").string();
    int master = -1;
    int terminal = -1;
    termios raw{};
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&master, &terminal, nullptr, &raw, nullptr), 0);
    std::string out;
    {
        HeldScan scan({path}, terminal);
        close(terminal);
        out = scan.OutputWhenKilledAfter(master, "\tOK\n");
    }
    close(master);
    EXPECT_EQ(out, path + "\tOK\n");
}

// With progress on a terminal the scan starts at once: no pass ahead counts the files, which
// on a slow share would read every folder a second time.
TEST(CliStreamTest, ProgressReadsEachFolderOnce) {
    TempDir tree;
    tree.Write("share/sub/a.exe", "clean");
    tree.Write("share/sub/b.exe", "clean");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (tree.str() + "/share").c_str(), IN_OPEN), 0);
    std::string shown;
    const Outcome outcome = RunOnTerminal({tree.str()}, shown);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(shown.find("checked 1  " + tree.str() + "/share/sub"), std::string::npos) << shown;
    int folderOpens = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            folderOpens += event->len > 0 && std::string(event->name) == "sub" ? 1 : 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(folderOpens, 1);
}

// "-" is standard input, read as one file whatever it holds; its row is named "-".
TEST(CliStreamTest, DashScansStandardInputAsOneFile) {
    // The signature split by the matcher's first block boundary, which a reader that took a
    // short read for the end, or lost the bytes between blocks, would miss.
    const std::size_t block = 256 * 1024;
    const std::string straddling = std::string(block - 3, 'x') + ComVirus();
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string stdinText;
        std::string out;
        int status;
    } cases[] = {
        {"infected", {"-"}, ComVirus(), "-\tCOM virus\n" + Counters(1, 1), 1},
        {"clean", {"-"}, "clean", "-\tOK\n" + Counters(1, 0), 0},
        {"empty", {"-i", "-"}, "", Counters(1, 0), 0},
        {"across a block boundary", {"-i", "--no-summary", "-"}, straddling, "-\tCOM virus\n", 1},
        {"as JSON",
         {"--json", "--no-summary", "-"},
         ComVirus(),
         R"({"version":1,"type":"file","path":{"text":"-"},"status":"infected","virus":"COM virus"})"
         "\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = RunScanner(c.args, WithStdin(c.stdinText));
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, c.status);
    }
}

// A file named "-" is reached by another name for it; standard input is read only once.
TEST(CliStreamTest, StandardInputIsReadOnceAndAFileNamedDashByItsPath) {
    TempDir tree;
    tree.Write("-", ComVirus());
    const Outcome file = RunScanner({"-i", "--no-summary", "./-"}, InFolder(tree.str()));
    EXPECT_EQ(file.out, "./-\tCOM virus\n");
    EXPECT_EQ(file.status, 1);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-", "-"}, std::vector<std::string>{"--files-from=-", "-"}}) {
        const Outcome twice = RunScanner(args, WithStdin("clean"));
        EXPECT_EQ(twice.status, 2);
        EXPECT_EQ(twice.out, "");
        EXPECT_NE(twice.err.find("standard input"), std::string::npos) << twice.err;
    }
}

// --cure cures the files and leaves standard input alone, saying why: no file stands behind it.
TEST(CliStreamTest, CureLeavesStandardInputAloneAndSaysSo) {
    TempDir tree;
    const std::vector<std::uint8_t> program = samples::CleanProgram(900);
    const std::vector<std::uint8_t> infected = samples::InfectedCom(program);
    const std::string file = tree.Write("hello.com", infected).string();
    const Outcome outcome =
        RunScanner({"--cure", "-", file}, WithStdin(std::string(infected.begin(), infected.end())));
    EXPECT_EQ(outcome.out,
              "-\tCOM virus\n" + file + "\tCOM virus\n" + file + "\tВылечен\n" + Counters(2, 2, 1));
    EXPECT_EQ(outcome.err,
              "talmoro-scan: -: standard input is not cured: it is no file that can be changed\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(testing_support::ReadBytes(file), program);
}

}  // namespace
