// The contract of talmoro-scan, checked on the built program as a user runs it.

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/signatures.h"
#include "samples/dos_samples.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InListingOrder;
using testing_support::TempDir;

const std::string kAccessError = "Ошибка доступа, пропущен";

// Pattern 0, "COM virus", inside a few other bytes. Taken from the table at run time: a test
// program that held it would itself be found infected.
std::string ComVirus() {
    const VirusSignature& signature = g_signatures[0];
    return "MZ" +
           std::string(reinterpret_cast<const char*>(signature.abPattern), signature.cbPattern) +
           "tail";
}

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

struct Surroundings {
    int stderrFd = -1;               // stderr into this descriptor (a terminal) rather than a file
    std::string directory;           // the working directory, when not this process's own
    bool withoutRootRights = false;  // run as nobody, so that modes stop it
};

// Runs talmoro-scan with `args`, stdin empty, stdout into a file, stderr into a file too
// unless `around` gives it a descriptor.
Outcome RunScanner(const std::vector<std::string>& args, const Surroundings& around = {}) {
    const int stderrFd = around.stderrFd;
    TempDir outputs;
    const std::string outPath = outputs.str() + "/out";
    const std::string errPath = outputs.str() + "/err";
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            stderrFd >= 0 ? stderrFd : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 ||
            (!around.directory.empty() && chdir(around.directory.c_str()) != 0) ||
            (around.withoutRootRights && geteuid() == 0 &&
             (setgid(65534) != 0 || setuid(65534) != 0))) {
            _exit(127);
        }
        std::vector<char*> argv{const_cast<char*>(TALMORO_SCAN_PATH)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "talmoro-scan did not run to an exit";
        return outcome;
    }
    outcome.status = WEXITSTATUS(status);
    const auto slurp = [](const std::string& path) {
        const std::vector<std::uint8_t> bytes = testing_support::ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    outcome.out = slurp(outPath);
    outcome.err = slurp(errPath);
    return outcome;
}

std::string Counters(unsigned checked, unsigned infected, unsigned cured = 0,
                     unsigned deleted = 0) {
    return "Проверено: " + std::to_string(checked) +
           "\nИнфицированных: " + std::to_string(infected) +
           "\nИсцелено: " + std::to_string(cured) + "\nУдалено: " + std::to_string(deleted) +
           "\nВремя проверки: 0\n";
}

struct Expected {
    std::string name;
    std::string status;
};

// The result lines for the files of one flat folder, in the order the scan meets them.
std::string Lines(const TempDir& tree, const std::vector<Expected>& files) {
    std::vector<std::string> names;
    for (const Expected& file : files) {
        names.push_back(file.name);
    }
    std::string lines;
    for (const std::string& name : InListingOrder(tree.path(), names)) {
        const auto it = std::find_if(files.begin(), files.end(),
                                     [&](const Expected& file) { return file.name == name; });
        lines += tree.str() + "/" + name + "\t" + it->status + "\n";
    }
    return lines;
}

void ExpectOneErrorLine(const Outcome& outcome, const std::string& mentioned) {
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(outcome.err.back(), '\n');
    EXPECT_NE(outcome.err.find(mentioned), std::string::npos) << outcome.err;
}

TEST(CliTest, HelpPrintsUsageAndSucceeds) {
    const Outcome outcome = RunScanner({"--help"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.rfind("Usage: talmoro-scan", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(CliTest, BadUsageIsOneErrorLineAndStatusTwo) {
    TempDir tree;
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", tree.str()},
        {tree.str(), tree.str()},
        {"-x"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args.front());
        ExpectOneErrorLine(RunScanner(args), "talmoro-scan");
    }
}

TEST(CliTest, WhatIsNoListableFolderIsOneErrorLineAndStatusTwo) {
    TempDir tree;
    tree.Write("file.exe", "clean");
    ASSERT_EQ(mkfifo((tree.str() + "/fifo").c_str(), 0644), 0);
    fs::create_symlink("nowhere", tree.path() / "dangling");
    for (const char* name : {"missing", "file.exe", "fifo", "dangling"}) {
        SCOPED_TRACE(name);
        const std::string folder = tree.str() + "/" + name;
        ExpectOneErrorLine(RunScanner({folder}), folder);
    }
}

TEST(CliTest, CleanFilesAreListedWithOkAndStatusZero) {
    TempDir tree;
    for (const char* name : {"a.exe", "B.COM", "notes.txt", "exe"}) {
        tree.Write(name, "clean");
    }
    const Outcome outcome = RunScanner({tree.str()});
    EXPECT_EQ(outcome.out, Lines(tree, {{"a.exe", "OK"}, {"B.COM", "OK"}}) + Counters(2, 0));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

TEST(CliTest, EmptyFolderPrintsTheCountersOnly) {
    TempDir tree;
    const Outcome outcome = RunScanner({tree.str()});
    EXPECT_EQ(outcome.out, Counters(0, 0));
    EXPECT_EQ(outcome.status, 0);
}

// Infected beats an access error, which beats clean.
TEST(CliTest, ExitStatusFollowsTheWorstFinding) {
    const struct {
        const char* what;
        std::vector<std::string> clean, infected, unreadable;
        int status;
    } cases[] = {
        {"clean", {"a.exe"}, {}, {}, 0},
        {"unreadable", {"a.exe"}, {}, {"gone.exe"}, 2},
        {"infected", {"a.exe"}, {"v.com"}, {}, 1},
        {"infected and unreadable", {}, {"v.com"}, {"gone.exe"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tree;
        std::vector<Expected> expected;
        for (const std::string& name : c.clean) {
            tree.Write(name, "clean");
            expected.push_back({name, "OK"});
        }
        for (const std::string& name : c.infected) {
            tree.Write(name, ComVirus());
            expected.push_back({name, "COM virus"});
        }
        for (const std::string& name : c.unreadable) {
            ASSERT_EQ(mkfifo((tree.path() / name).c_str(), 0644), 0);
            expected.push_back({name, kAccessError});
        }
        const Outcome outcome = RunScanner({tree.str()});
        EXPECT_EQ(outcome.out,
                  Lines(tree, expected) + Counters(static_cast<unsigned>(expected.size()),
                                                   static_cast<unsigned>(c.infected.size())));
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, c.status);
    }
}

TEST(CliTest, FifoNamedLikeAProgramIsAnAccessError) {
    TempDir tree;
    ASSERT_EQ(mkfifo((tree.str() + "/pipe.exe").c_str(), 0644), 0);
    const Outcome outcome = RunScanner({tree.str()});
    EXPECT_EQ(outcome.out, tree.str() + "/pipe.exe\t" + kAccessError + "\n" + Counters(1, 0));
    EXPECT_EQ(outcome.status, 2);
}

TEST(CliTest, SubfoldersAreScannedAndAFinalSeparatorChangesNoPath) {
    TempDir tree;
    tree.Write("deep/er/x.exe", "clean");
    const Outcome plain = RunScanner({tree.str()});
    EXPECT_EQ(plain.out, tree.str() + "/deep/er/x.exe\tOK\n" + Counters(1, 0));
    const Outcome slashed = RunScanner({tree.str() + "/"});
    EXPECT_EQ(slashed.out, plain.out);
    EXPECT_EQ(slashed.status, 0);
}

// Links below the folder count only with -L; then a folder reached twice is scanned once.
TEST(CliTest, LinksAreFollowedOnlyWhenAsked) {
    TempDir tree;
    tree.Write("real/a.exe", "clean");
    fs::create_directory_symlink("real", tree.path() / "alias");
    fs::create_symlink("real/a.exe", tree.path() / "link.exe");
    const Outcome plain = RunScanner({tree.str()});
    EXPECT_EQ(plain.out, tree.str() + "/real/a.exe\tOK\n" + Counters(1, 0));
    EXPECT_EQ(plain.status, 0);
    for (const char* option : {"-L", "--follow-links"}) {
        SCOPED_TRACE(option);
        const Outcome followed = RunScanner({option, tree.str()});
        EXPECT_EQ(followed.status, 0);
        EXPECT_NE(followed.out.find(tree.str() + "/link.exe\tOK\n"), std::string::npos);
        EXPECT_NE(followed.out.find(Counters(2, 0)), std::string::npos) << followed.out;
    }
}

// A folder below the chosen one that cannot be listed is a row of its own, not counted as
// checked, and the scan exits 2 as for any file that could not be read.
TEST(CliTest, UnlistableSubfolderIsAnAccessErrorRowAndStatusTwo) {
    TempDir tree;
    tree.Write("locked/x.exe", "clean");
    fs::permissions(tree.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(tree.path() / "locked", fs::perms::none);
    Surroundings around;
    around.withoutRootRights = true;
    const Outcome outcome = RunScanner({tree.str()}, around);
    fs::permissions(tree.path() / "locked", fs::perms::owner_all);
    EXPECT_EQ(outcome.out, tree.str() + "/locked\t" + kAccessError + "\n" + Counters(0, 0));
    EXPECT_EQ(outcome.status, 2);
}

TEST(CliTest, FolderStartingWithADashFollowsDoubleDash) {
    TempDir tree;
    tree.Write("-odd/a.exe", "clean");
    const Outcome outcome = RunScanner({"--", "-odd"}, {.directory = tree.str()});
    EXPECT_EQ(outcome.out, "-odd/a.exe\tOK\n" + Counters(1, 0));
    EXPECT_EQ(outcome.status, 0);
}

TEST(CliTest, NameBytesThatAreNoUtf8ArePrintedRaw) {
    TempDir tree;
    const std::string name = "\xC0\xFF\x80-\xE9t\xE9.exe";
    tree.Write(name, "clean");
    const Outcome outcome = RunScanner({tree.str()});
    EXPECT_EQ(outcome.out, tree.str() + "/" + name + "\tOK\n" + Counters(1, 0));
}

// On a terminal stderr shows progress, which is gone at the end; stdout is unchanged.
// Runs talmoro-scan on `folder` with stderr on a terminal; `shown` receives what the terminal
// got.
Outcome RunOnTerminal(const std::string& folder, std::string& shown) {
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    const Outcome outcome = RunScanner({folder}, {.stderrFd = terminal, .directory = {}});
    close(terminal);
    shown = ReadAll(master);
    close(master);
    return outcome;
}

TEST(CliTest, ProgressOnATerminalLeavesStdoutAlone) {
    TempDir tree;
    tree.Write("a.exe", "clean");
    tree.Write("sub/b.com", ComVirus());
    std::string shown;
    const Outcome outcome = RunOnTerminal(tree.str(), shown);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - Counters(2, 1).size()), Counters(2, 1));
    EXPECT_NE(shown.find("1/2"), std::string::npos) << shown;
    const std::string erase = "\r\x1b[K";
    ASSERT_GE(shown.size(), erase.size());
    EXPECT_EQ(shown.substr(shown.size() - erase.size()), erase) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
}

// A folder name can hold any byte; on the progress line control characters become "?".
TEST(CliTest, ProgressLineShowsNoControlCharactersOfNames) {
    TempDir tree;
    tree.Write("esc\x1b[2J\rx/c.exe", "clean");
    std::string shown;
    const Outcome outcome = RunOnTerminal(tree.str(), shown);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(shown.find("esc?[2J?x"), std::string::npos) << shown;
}

// --cure cures the infected rows in row order after the scan; each status a cure writes is
// printed again for its row, a cure that changes nothing prints nothing.
TEST(CliTest, CureRestoresOrDeletesEachInfectedFileAndPrintsItsNewStatus) {
    TempDir tree;
    const std::vector<std::uint8_t> program = samples::CleanProgram(900);
    tree.Write("hello.com", samples::InfectedCom(program));
    tree.Write("editor.com", samples::OverwrittenProgram(1));
    tree.Write("tiny.com", ComVirus());  // too short to hold the virus body: left as it is
    tree.Write("clean.exe", "clean");
    const std::vector<Expected> scanned = {{"hello.com", "COM virus"},
                                           {"editor.com", "Overwrite 1"},
                                           {"tiny.com", "COM virus"},
                                           {"clean.exe", "OK"}};
    const std::vector<Expected> cured = {{"hello.com", "Вылечен"},
                                         {"editor.com", "Неизлечим, удалён"}};

    // In listing order, taken while every file is still there.
    const std::string expected = Lines(tree, scanned) + Lines(tree, cured) + Counters(4, 3, 1, 1);

    const Outcome outcome = RunScanner({"--cure", tree.str()});

    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "hello.com"), program);
    EXPECT_FALSE(fs::exists(tree.path() / "editor.com"));

    const Outcome again = RunScanner({"--cure", tree.str()});
    EXPECT_EQ(again.out,
              Lines(tree, {{"hello.com", "OK"}, {"tiny.com", "COM virus"}, {"clean.exe", "OK"}}) +
                  Counters(3, 1));
    EXPECT_EQ(again.status, 1);
}

}  // namespace
