// The contract of talmoro-scan, checked on the built program as a user runs it.

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/signatures.h"
#include "samples/dos_samples.h"
#include "scan/program_texts.h"
#include "tests/cli/scanner_process.h"
#include "tests/support/stored_zip.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InListingOrder;
using testing_support::TempDir;
using namespace cli_testing;

// Runs the built scanner as a child process and judges it by its stdout, its stderr, its exit
// status and the files it leaves on disk. A test typically fills a fresh TempDir with clean text
// or virus samples, gets an Outcome from RunScanner or RunOnTerminal, and compares it with text
// built from the same table that wrote the files. Rows follow the folder's listing order, which a
// test cannot choose, so expected rows are sorted with InListingOrder or InWalkOrder. Where a cure
// may delete files, that order has to be taken before the scanner runs. Later parts share
// fixtures: CurableTree for interrupted cures, the demo tree for option combinations,
// CliQuarantine for deleted files.
struct Expected {
    std::string name;
    std::string status;
};

// The result lines for the files of one flat folder, in the order the scan meets them.
std::string Lines(const TempDir& tree, const std::vector<Expected>& files) {
    // InListingOrder sorts bare names, so the statuses are left behind here and looked up again by
    // name below.
    std::vector<std::string> names;
    for (const Expected& file : files) {
        names.push_back(file.name);
    }
    std::string lines;
    for (const std::string& name : InListingOrder(tree.path(), names)) {
        // The iterator is used without a check because the names come from `files` itself. Names
        // should be unique there: find_if stops at the first match, so a repeated name would take
        // the first entry's status each time.
        const auto it = std::find_if(files.begin(), files.end(),
                                     [&](const Expected& file) { return file.name == name; });
        lines += tree.str() + "/" + name + "\t" + it->status + "\n";
    }
    return lines;
}

// The shape of a refusal: status 2, nothing on stdout, one line on stderr. The newline count and
// the last byte are checked together, because "a\nb" also holds one newline but does not end in
// it. `mentioned` may stand anywhere in the line.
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
    // rfind with position 0 tries the start of the string only, so a result of 0 means "starts
    // with". The same idiom is used in the tests below.
    EXPECT_EQ(outcome.out.rfind("Usage: talmoro-scan", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(CliTest, BadUsageIsOneErrorLineAndStatusTwo) {
    TempDir tree;
    // Each list fails in its own way: nothing at all, an unknown long or short option, options
    // without a path, and --files-from with its value missing or empty. Only the program's name is
    // looked for here, since an empty command line has no option to quote.
    const std::vector<std::vector<std::string>> cases = {
        {},      {"--bogus", tree.str()},      {"-Y", tree.str()},
        {"-iq"}, {tree.str(), "--files-from"}, {"--files-from=", tree.str()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args.front());
        ExpectOneErrorLine(RunScanner(args), "talmoro-scan");
    }
    // The message names the option.
    ExpectOneErrorLine(RunScanner({"--bogus=1", tree.str()}), "--bogus");
    ExpectOneErrorLine(RunScanner({"--purge", tree.str()}), "--purge");
    ExpectOneErrorLine(RunScanner({"--restore"}), "--restore");
    // In a bundle of short options the message has to name the failing letter with its own dash.
    // "-iz" does not contain "-z", so echoing the argument as given would fail this check.
    ExpectOneErrorLine(RunScanner({"-iz", tree.str()}), "-z");
    ExpectOneErrorLine(RunScanner({tree.str(), "--files-from"}), "--files-from");
}

// A path named on the command line is scanned whatever it is: a file whatever its name, and
// anything that is no readable file or folder gives one access-error row.
TEST(CliTest, EveryPathNamedGivesItsRowsInTheOrderGiven) {
    TempDir tree;
    tree.Write("file.txt", ComVirus());
    tree.Write("sub/a.exe", "clean");
    tree.Write("sub/b.txt", ComVirus());
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here. A
    // scanner that opened it that way would hang instead of giving a row.
    ASSERT_EQ(mkfifo((tree.str() + "/fifo").c_str(), 0644), 0);
    fs::create_symlink("nowhere", tree.path() / "dangling");
    const std::string base = tree.str() + "/";
    // sub/b.txt is covered twice: through its folder it gives no row, because its name is not a
    // program's, and named by itself it is scanned and found infected.
    const Outcome outcome = RunScanner({base + "missing", base + "file.txt", base + "fifo",
                                        base + "sub", base + "dangling", base + "sub/b.txt"});
    // Six rows count as checked, the three access errors among them, and two are infected. The
    // status is 1 although half of the paths could not be read.
    EXPECT_EQ(outcome.out, base + "missing\t" + kAccessError + "\n" + base +
                               "file.txt\tCOM virus\n" + base + "fifo\t" + kAccessError + "\n" +
                               base + "sub/a.exe\tOK\n" + base + "dangling\t" + kAccessError +
                               "\n" + base + "sub/b.txt\tCOM virus\n" + Counters(6, 2));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
}

TEST(CliTest, FolderThatCannotBeListedIsAnAccessErrorRow) {
    // Root can list a folder whatever its mode says, so the test needs a run without those rights
    // and is skipped, with the reason, where none can be had.
    const WithoutRootsRights unprivileged;
    if (!unprivileged.WhyNot().empty()) {
        GTEST_SKIP() << unprivileged.WhyNot();
    }
    TempDir tree;
    // The run without root's rights need not own these folders, so others get read, to list them,
    // and execute, to pass through to what lies below.
    fs::permissions(tree.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    tree.Write("open/a.exe", "clean");
    tree.Write("closed/b.exe", "clean");
    fs::permissions(tree.path() / "open",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // The rights are taken away last: files have to be written into the folder while it still lets
    // its owner in.
    fs::permissions(tree.path() / "closed", fs::perms::none);
    const std::string closed = tree.str() + "/closed";
    const std::string open = tree.str() + "/open";
    const Outcome outcome = unprivileged.Run({closed, open});
    // The closed folder has a row but is not counted, so the one file checked is open/a.exe. That
    // file is clean, which leaves the folder to decide the status.
    EXPECT_EQ(outcome.out,
              closed + "\t" + kAccessError + "\n" + open + "/a.exe\tOK\n" + Counters(1, 0));
    EXPECT_EQ(outcome.status, 2);
    // JSON tells the folder's line from a file's.
    const Outcome json = unprivileged.Run({"--json", "-i", "--no-summary", closed});
    // Given back before the checks, so that the folder can be emptied and removed with the tree
    // even by an owner without root's rights.
    fs::permissions(tree.path() / "closed", fs::perms::owner_all);
    EXPECT_EQ(json.out, R"({"version":1,"type":"folder","path":{"text":")" + closed +
                            R"("},"status":"access_error","virus":null,"reason":"permission",)"
                            R"("error":"Permission denied"})" +
                            "\n");
    EXPECT_EQ(json.status, 2);
}

// Why a file or folder could not be examined: a code for scripts and the system's message, in
// JSON always, in a text line's third field with --reasons only.
TEST(CliTest, WhatCouldNotBeReadSaysWhy) {
    TempDir tree;
    fs::permissions(tree.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    tree.Write("secret.exe", "clean");
    // Only the owner may read the file, so the scanner running as another user is refused with
    // "Permission denied".
    fs::permissions(tree.path() / "secret.exe", fs::perms::owner_read);
    ASSERT_EQ(mkfifo((tree.path() / "pipe.com").c_str(), 0644), 0);
    fs::create_symlink("gone.exe", tree.path() / "dangling.exe");
    // A null message marks a case without a system error: the FIFO is turned down for its type,
    // not because a call failed. The expected text and JSON for all runs below are built from this
    // one table.
    const struct {
        const char* name;
        const char* code;
        const char* message;
    } cases[] = {
        {"secret.exe", "permission", "Permission denied"},
        {"pipe.com", "not_regular", nullptr},
        {"dangling.exe", "missing", "No such file or directory"},
        {"missing.com", "missing", "No such file or directory"},
    };
    Surroundings asNobody;
    asNobody.asNobody = true;
    // -L stands first in the shared list, so each of the three runs follows links and dangling.exe
    // is reported by its missing target.
    std::vector<std::string> paths = {"-L"};
    for (const auto& c : cases) {
        paths.push_back(tree.str() + "/" + c.name);
    }
    // The options are taken by value and the paths appended to that copy, so each run starts from
    // the same untouched `paths`.
    const auto withOptions = [&paths](std::vector<std::string> options) {
        options.insert(options.end(), paths.begin(), paths.end());
        return options;
    };
    const Outcome plain = RunScanner(withOptions({"--no-summary"}), asNobody);
    const Outcome reasons = RunScanner(withOptions({"--no-summary", "--reasons"}), asNobody);
    const Outcome json = RunScanner(withOptions({"--no-summary", "--json"}), asNobody);
    std::string plainLines;
    std::string reasonLines;
    std::string jsonLines;
    for (const auto& c : cases) {
        const std::string path = tree.str() + "/" + c.name;
        // The colon belongs to the message. The secret.exe line therefore ends in "permission:
        // Permission denied", while the pipe.com line ends in plain "not_regular" and its JSON has
        // "error":null.
        const std::string message = c.message != nullptr ? std::string(": ") + c.message : "";
        plainLines += path + "\t" + kAccessError + "\n";
        reasonLines += path + "\t" + kAccessError + "\t" + c.code + message + "\n";
        jsonLines += R"({"version":1,"type":"file","path":{"text":")" + path +
                     R"("},"status":"access_error","virus":null,"reason":")" + c.code +
                     R"(","error":)" +
                     (c.message != nullptr ? "\"" + std::string(c.message) + "\"" : "null") + "}\n";
    }
    EXPECT_EQ(plain.out, plainLines);
    EXPECT_EQ(reasons.out, reasonLines);
    EXPECT_EQ(json.out, jsonLines);
    // The options change how a result is shown and leave the exit status as it is.
    for (const Outcome* outcome : {&plain, &reasons, &json}) {
        EXPECT_EQ(outcome->status, 2);
    }
}

TEST(CliTest, CleanFilesAreListedWithOkAndStatusZero) {
    TempDir tree;
    // Four names that mark the edge of the name filter: the extension counts in either case,
    // another extension does not count, and a file called just "exe" has no extension at all.
    for (const char* name : {"a.exe", "B.COM", "notes.txt", "exe"}) {
        tree.Write(name, "clean");
    }
    const Outcome outcome = RunScanner({tree.str()});
    // The two files passed over are neither listed nor counted, hence 2 and not 4.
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
    // The names in `unreadable` become FIFOs. Unlike a file mode, which root may ignore, that
    // gives an access error whoever runs the tests.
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
        // Unreadable files count as checked but not as infected: the last case expects 2 checked
        // and 1 infected.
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
    // The name passes the filter and the FIFO is then refused. It still counts as one file
    // checked, unlike a folder that cannot be listed.
    EXPECT_EQ(outcome.out, tree.str() + "/pipe.exe\t" + kAccessError + "\n" + Counters(1, 0));
    EXPECT_EQ(outcome.status, 2);
}

TEST(CliTest, SubfoldersAreScannedAndAFinalSeparatorChangesNoPath) {
    TempDir tree;
    tree.Write("deep/er/x.exe", "clean");
    const Outcome plain = RunScanner({tree.str()});
    EXPECT_EQ(plain.out, tree.str() + "/deep/er/x.exe\tOK\n" + Counters(1, 0));
    // A scanner that joined names onto the path as given would print two separators in a row here
    // and differ from the first run.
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
        // Two files: link.exe, and a.exe under whichever of real and alias the scan meets first.
        // That path depends on the listing order, so it is not checked; a second pass through the
        // same folder would make the count 3.
        EXPECT_NE(followed.out.find(Counters(2, 0)), std::string::npos) << followed.out;
    }
}

// A folder below the chosen one that cannot be listed is a row of its own, not counted as
// checked, and the scan exits 2 as for any file that could not be read.
// A NAS's snapshot folders hold the share again: excluded, they are neither listed nor counted.
TEST(CliTest, ExcludedFoldersAreLeftOut) {
    TempDir tree;
    tree.Write("a.exe", "clean");
    tree.Write(".snapshot/hourly.0/b.exe", ComVirus());
    tree.Write("@eaDir/c.exe", ComVirus());
    // The option takes its value after "=" or as the next argument, and "@ea*" shows that it is a
    // pattern. Both excluded folders hold a virus, so entering either would add a row and turn the
    // status to 1.
    const Outcome outcome =
        RunScanner({"--exclude-dir=.snapshot", "--exclude-dir", "@ea*", "-x", tree.str()});
    EXPECT_EQ(outcome.out, tree.str() + "/a.exe\tOK\n" + Counters(1, 0));
    EXPECT_EQ(outcome.status, 0);
}

TEST(CliTest, UnlistableSubfolderIsAnAccessErrorRowAndStatusTwo) {
    TempDir tree;
    tree.Write("locked/x.exe", "clean");
    fs::permissions(tree.path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const WithoutRootsRights unprivileged;
    if (!unprivileged.WhyNot().empty()) {
        GTEST_SKIP() << unprivileged.WhyNot();
    }
    // Locked only once the test is sure to run: the skip above must not leave behind a folder that
    // cannot be removed.
    fs::permissions(tree.path() / "locked", fs::perms::none);
    const Outcome outcome = unprivileged.Run({tree.str()});
    fs::permissions(tree.path() / "locked", fs::perms::owner_all);
    // The only row is the folder itself, and with no file reached both counters stay at zero.
    EXPECT_EQ(outcome.out, tree.str() + "/locked\t" + kAccessError + "\n" + Counters(0, 0));
    EXPECT_EQ(outcome.status, 2);
}

TEST(CliTest, FolderStartingWithADashFollowsDoubleDash) {
    TempDir tree;
    tree.Write("-odd/a.exe", "clean");
    // The path has to be relative, as an absolute one would not start with a dash. That is why the
    // scanner runs inside the tree.
    const Outcome outcome = RunScanner({"--", "-odd"}, InFolder(tree.str()));
    EXPECT_EQ(outcome.out, "-odd/a.exe\tOK\n" + Counters(1, 0));
    EXPECT_EQ(outcome.status, 0);
}

TEST(CliTest, NameBytesThatAreNoUtf8ArePrintedRaw) {
    TempDir tree;
    // 0xC0 and 0xFF occur in no UTF-8 text, and 0xE9 would need continuation bytes where "t" and
    // "." follow. In the literal a hex escape runs on as long as hex digits do, so the character
    // after each one must not be such a digit.
    const std::string name = "\xC0\xFF\x80-\xE9t\xE9.exe";
    tree.Write(name, "clean");
    const Outcome outcome = RunScanner({tree.str()});
    EXPECT_EQ(outcome.out, tree.str() + "/" + name + "\tOK\n" + Counters(1, 0));
}

// On a terminal stderr shows progress, which is gone at the end; stdout is unchanged.
TEST(CliTest, ProgressOnATerminalLeavesStdoutAlone) {
    TempDir tree;
    tree.Write("a.exe", "clean");
    tree.Write("sub/b.com", ComVirus());
    std::string shown;
    const Outcome outcome = RunOnTerminal({tree.str()}, shown);
    EXPECT_EQ(outcome.status, 1);
    // Only the end of stdout is compared, since whether a.exe or sub comes first depends on the
    // listing.
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - Counters(2, 1).size()), Counters(2, 1));
    EXPECT_NE(shown.find("checked 1"), std::string::npos) << shown;
    // Carriage return, then the escape sequence that clears from the cursor to the end of the
    // line.
    const std::string erase = "\r\x1b[K";
    // An ASSERT, because with a shorter text the unsigned subtraction below would wrap and substr
    // would throw.
    ASSERT_GE(shown.size(), erase.size());
    EXPECT_EQ(shown.substr(shown.size() - erase.size()), erase) << shown;
    // Progress redraws a single row, so a newline would mean that it had scrolled the terminal.
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
}

// A folder name can hold any byte; on the progress line control characters become "?".
TEST(CliTest, ProgressLineShowsNoControlCharactersOfNames) {
    TempDir tree;
    // ESC and the carriage return each become one "?". The printable "[2J" between them stays,
    // harmless without its ESC, which gives "esc?[2J?x".
    tree.Write("esc\x1b[2J\rx/c.exe", "clean");
    std::string shown;
    const Outcome outcome = RunOnTerminal({tree.str()}, shown);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(shown.find("esc?[2J?x"), std::string::npos) << shown;
}

// --cure cures the infected rows in row order after the scan; each status a cure writes is
// printed again for its row, a cure that changes nothing says why on stderr.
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
    // Two entries for three infected files: the cure of tiny.com changes nothing, so it prints no
    // second row and shows up on stderr instead. The counters accordingly expect 4 checked, 3
    // infected, 1 cured and 1 deleted.
    const std::vector<Expected> cured = {{"hello.com", "Вылечен"},
                                         {"editor.com", "Неизлечим, удалён"}};

    // In listing order, taken while every file is still there.
    const std::string expected = Lines(tree, scanned) + Lines(tree, cured) + Counters(4, 3, 1, 1);

    const Outcome outcome = RunScanner({"--cure", tree.str()});

    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.err, std::string("talmoro-scan: ") + kTextBodyMisplaced +
                               ", лечение отменено: " + tree.str() + "/tiny.com\n");
    // Still 1 after the cures, since the status tells what the scan found and not what is left.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "hello.com"), program);
    EXPECT_FALSE(fs::exists(tree.path() / "editor.com"));

    // A second run shows that the result lasts: the restored file is now clean, the deleted one is
    // gone, and tiny.com is refused again, which alone keeps the status at 1.
    const Outcome again = RunScanner({"--cure", tree.str()});
    EXPECT_EQ(again.out,
              Lines(tree, {{"hello.com", "OK"}, {"tiny.com", "COM virus"}, {"clean.exe", "OK"}}) +
                  Counters(3, 1));
    EXPECT_EQ(again.status, 1);
}

// Infected programs that --cure restores, in a flat folder.
struct CurableTree {
    // The names are sorted after the last file is written, because each new file can change the
    // listing order. `padding` makes the names, and so the output lines, longer.
    explicit CurableTree(int count, const std::string& padding = "") {
        for (int i = 0; i < count; ++i) {
            const std::string name = "infected-" + padding + std::to_string(i) + ".com";
            tree.Write(name, infected);
            names.push_back(name);
        }
        names = InListingOrder(tree.path(), names);
    }
    // Rows for the first `count` files in scan order, all with the same status. `count` must not
    // exceed the number of names, as the index is not checked.
    std::vector<Expected> As(const std::string& status, std::size_t count) const {
        std::vector<Expected> files;
        for (std::size_t i = 0; i < count; ++i) {
            files.push_back({names[i], status});
        }
        return files;
    }
    // How many files, from the first, are cured; the rest must be as the scan found them.
    std::size_t CuredPrefix() const {
        // Compares contents and not output, so it also sees a cure whose line was never printed.
        // With files cured, cured, infected the result is 2; with cured, infected, cured it is 1,
        // and the third file is reported as a failure.
        std::size_t cured = 0;
        while (cured < names.size() &&
               testing_support::ReadBytes(tree.path() / names[cured]) == program) {
            ++cured;
        }
        for (std::size_t i = cured; i < names.size(); ++i) {
            // EXPECT and not ASSERT: in a function that returns a value ASSERT would not compile,
            // as it returns without one.
            EXPECT_EQ(testing_support::ReadBytes(tree.path() / names[i]), infected) << names[i];
        }
        return cured;
    }

    TempDir tree;
    std::vector<std::uint8_t> program = samples::CleanProgram(900);
    // Members are initialised in the order they are declared, and this one is made from `program`,
    // so it has to stay below it. The constructor's body uses both.
    std::vector<std::uint8_t> infected = samples::InfectedCom(program);
    std::vector<std::string> names;  // in the order the scan meets them
};

// Before any cure starts, the scan's lines are written out: when stdout cannot take them, no
// file is cured and the command says why.
TEST(CliTest, CureStartsNoCureWhenTheScansLinesCannotBeWritten) {
    int noReader[2];
    ASSERT_EQ(pipe(noReader), 0);
    // With the only read end closed, a write into the pipe fails at once. By default it would also
    // kill the writer with SIGPIPE, so the message and status 2 expected below show that the
    // scanner outlives the signal.
    close(noReader[0]);
    const struct {
        const char* name;
        Surroundings around;
        const char* reason;
    } cases[] = {
        {"a full disk",
         [] {
             Surroundings around;
             // /dev/full can be opened like any file, but each write to it fails as on a disk
             // without space.
             around.stdoutPath = "/dev/full";
             return around;
         }(),
         "No space left on device"},
        {"a pipe with no reader",
         [&] {
             Surroundings around;
             around.stdoutFd = noReader[1];
             return around;
         }(),
         "Broken pipe"},
        {"no stdout",
         [] {
             Surroundings around;
             // A process that starts without descriptor 1 gives that number to the next file it
             // opens, and results could land there. The expected error and the untouched files
             // show that this does not happen.
             around.stdoutClosed = true;
             return around;
         }(),
         "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CurableTree files(4);
        const Outcome outcome = RunScanner({"--cure", files.tree.str()}, c.around);
        EXPECT_EQ(outcome.status, 2);
        // Zero also means that all four files were compared and still hold the infected bytes.
        EXPECT_EQ(files.CuredPrefix(), 0u);
        EXPECT_EQ(outcome.err, std::string("talmoro-scan: cannot write the results: ") + c.reason +
                                   "; curing stopped at the failed write\n");
    }
    // Closed only after the loop: the table holds just the number, and closing it earlier would
    // turn "Broken pipe" into "Bad file descriptor".
    close(noReader[1]);
}

// Stdout fails in the middle of the cures (a file size limit stops it right after the first
// cure's line): the cure whose line failed has happened, but no further one starts.
TEST(CliTest, CureStopsAtTheFirstCureLineThatCannotBeWritten) {
    // Long names, so that the lines outgrow the programs the cures write under the same limit.
    const CurableTree files(16, std::string(200, 'n'));
    // Sixteen scan rows and the first cure's line, which is all that may reach stdout.
    const std::string printed =
        Lines(files.tree, files.As("COM virus", 16)) + Lines(files.tree, files.As("Вылечен", 1));
    // The size limit holds for each file the child writes, the restored programs included. If it
    // were not above a program's size, a cure could fail before stdout does. Seventeen lines with
    // names of over 200 bytes come to more than 3,400 bytes.
    ASSERT_GT(printed.size(), files.infected.size());
    const Outcome outcome = RunScanner({"--cure", files.tree.str()}, [&] {
        Surroundings around;
        // Exactly the expected output fits, so the second cure's line fails with "File too large".
        // The limit also raises SIGXFSZ, whose default action would end the scanner without a
        // message.
        around.fileSizeLimit = printed.size();
        return around;
    }());
    EXPECT_EQ(outcome.out, printed);
    // One cure with its line and one whose line failed. The call also checks that the other
    // fourteen files are still infected.
    EXPECT_EQ(files.CuredPrefix(), 2u);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "talmoro-scan: cannot write the results: File too large; curing stopped at the "
              "failed write\n");
}

// A file that holds other files keeps its verdict and its bytes, and stderr says why: an
// installer whose archive member is infected, and an image named on the command line.
TEST(CliTest, CureLeavesFilesThatHoldOtherFilesAlone) {
    TempDir tree;
    // The program in front is clean and only the member GAME.EXE is infected. The expected row
    // shows that this is found even with --no-archives.
    const std::vector<std::uint8_t> installer = testing_support::WithStoredZip(
        samples::CleanProgram(600), {{"README.TXT", std::vector<std::uint8_t>(200, 'r')},
                                     {"GAME.EXE", samples::OverwrittenProgram(2)}});
    tree.Write("setup.exe", installer);
    const std::vector<std::uint8_t> image = samples::CompanionInfected({}).infected;
    tree.Write("FLOPPY.IMG", image);
    const std::string setup = tree.str() + "/setup.exe";
    // The image is named by itself because the folder scan passes over a name like FLOPPY.IMG.
    // That is also why it appears once and the counters stop at 2.
    const std::string floppy = tree.str() + "/FLOPPY.IMG";

    // Without --no-archives the image would be read as a disk image, which these bytes are not.
    const Outcome outcome = RunScanner({"--cure", "--no-archives", tree.str(), floppy});

    EXPECT_EQ(outcome.out,
              setup + "\tOverwrite 2\n" + floppy + "\tCompanion\n" + Counters(2, 2, 0, 0));
    // The refusals come in row order, one line for each file, with the path at the end.
    EXPECT_EQ(outcome.err,
              "talmoro-scan: Вирус найден внутри архива, встроенного в файл "
              "(самораспаковывающийся архив или установщик), лечение отменено: " +
                  setup +
                  "\ntalmoro-scan: Файл не программа .exe или .com, а может быть образом диска "
                  "или архивом с другими файлами, лечение отменено: " +
                  floppy + "\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(testing_support::ReadBytes(setup), installer);
    EXPECT_EQ(testing_support::ReadBytes(floppy), image);
}

// One file reached twice by the paths given: its cure, a deletion or a restore under its name,
// gives each of its rows the outcome, and counts once.
TEST(CliTest, CureOfAFileNamedTwiceShowsInBothRows) {
    TempDir tree;
    tree.Write("d/notes.exe", samples::OverwrittenProgram(2));
    const samples::CompanionPair companion = samples::CompanionInfected(samples::CleanProgram(300));
    tree.Write("d/PROG.EXE", companion.infected);
    // The second half of the pair. It lies in the scanned folder but no row is expected for it,
    // since its name is not one that the scan picks.
    tree.Write("d/PROG.OVL", companion.ovl);
    const std::string d = tree.str() + "/d";
    // For each path the status of the scan and the status of the cure, so that rows can be built
    // in whatever order a case names them.
    const std::map<std::string, std::pair<std::string, std::string>> statuses = {
        {d + "/notes.exe", {"Overwrite 2", "Неизлечим, удалён"}},
        {d + "/PROG.EXE", {"Companion", "Вылечен"}},
    };
    // Taken once, before any cure deletes or renames something; the cases below refer to the two
    // files by this order.
    const std::vector<std::string> listed = InListingOrder(d, {"notes.exe", "PROG.EXE"});
    const std::string first = d + "/" + listed[0];
    const std::string second = d + "/" + listed[1];
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string stdinText;
        std::vector<std::string> rows;
    } cases[] = {
        {"folder twice", {d, d}, "", {first, second, first, second}},
        {"folder and a file in it", {d, d + "/notes.exe"}, "", {first, second, d + "/notes.exe"}},
        {"list repeating a path",
         {"--files-from=-"},
         d + "/notes.exe\n" + d + "/PROG.EXE\n" + d + "/notes.exe\n",
         {d + "/notes.exe", d + "/PROG.EXE", d + "/notes.exe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from infected files again, because the cure before it deleted one and
        // restored the other.
        tree.Write("d/notes.exe", samples::OverwrittenProgram(2));
        tree.Write("d/PROG.EXE", companion.infected);
        tree.Write("d/PROG.OVL", companion.ovl);
        // The rows, then for each infected file in row order the lines of all its rows.
        std::string expected;
        for (const std::string& row : c.rows) {
            expected += row + "\t" + statuses.at(row).first + "\n";
        }
        // insert().second is true only at a path's first row, and there the cure lines for all its
        // rows are added. For the rows notes, PROG, notes the cure lines are notes, notes, PROG.
        std::set<std::string> cured;
        for (const std::string& row : c.rows) {
            if (cured.insert(row).second) {
                const auto times = std::count(c.rows.begin(), c.rows.end(), row);
                for (auto i = 0; i < times; ++i) {
                    expected += row + "\t" + statuses.at(row).second + "\n";
                }
            }
        }
        const auto rows = static_cast<unsigned>(c.rows.size());
        // Each row counts as checked and as infected, repeats included: 4 and 4 for the folder
        // given twice. Cures count by file, so one is restored and one deleted in all three cases.
        expected += Counters(rows, rows, 1, 1);
        std::vector<std::string> args = {"--cure"};
        args.insert(args.end(), c.args.begin(), c.args.end());

        const Outcome outcome = RunScanner(args, WithStdin(c.stdinText));

        EXPECT_EQ(outcome.out, expected);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_FALSE(fs::exists(d + "/notes.exe"));
        EXPECT_EQ(testing_support::ReadBytes(d + "/PROG.EXE"), samples::CleanProgram(300));
    }
}

TEST(CliTest, ProgressKeepsItsCounterWholeAndFitsWideNamesInOneRow) {
    TempDir tree;
    // Eleven characters of two columns each.
    const std::string wide = "日本語の長いフォルダ名";
    tree.Write(wide + "/" + wide + "/a.exe", "clean");
    // mbstowcs and wcswidth work by this process's LC_CTYPE, and in the "C" locale they could not
    // read the Japanese names. The last line of the test sets "C" again.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const std::string counter = "checked 1";
    // From a width where the whole path fits down to 5 and 2, which are narrower than the nine
    // characters of the counter itself.
    for (const unsigned short columns : std::vector<unsigned short>{120, 30, 21, 12, 5, 2}) {
        SCOPED_TRACE(columns);
        std::string shown;
        const Outcome outcome = RunOnTerminal(
            {tree.str()}, shown, {.stdoutThere = false, .stderrThere = true, .columns = columns});
        EXPECT_EQ(outcome.status, 0);
        const std::string erase = "\r\x1b[K";
        ASSERT_EQ(shown.rfind(erase, 0), 0u) << shown;
        // The first drawing: what stands between the opening erase and the next carriage return.
        // The search starts at 1 to pass over the return at position 0.
        const std::string drawn = shown.substr(erase.size(), shown.find('\r', 1) - erase.size());
        EXPECT_EQ(drawn.rfind(counter, 0), 0u) << drawn;
        // No character takes less than one byte, so the byte count is room enough. If a name were
        // cut inside a character, mbstowcs would return its error value, the largest size_t, and
        // resize would throw and fail the test.
        std::wstring characters(drawn.size(), L'\0');
        characters.resize(std::mbstowcs(characters.data(), drawn.c_str(), characters.size()));
        const int width = wcswidth(characters.c_str(), characters.size());
        // The last column stays free, and the counter is not cut even where it does not fit: 30
        // columns allow 29, 12 allow 11, and 5 and 2 both allow the counter's 9.
        EXPECT_LE(width, std::max<int>(columns - 1, static_cast<int>(counter.size()))) << drawn;
        // The counter, two spaces, two separators and twice 22 columns of name take 57, so the
        // full line fits in 119 as long as the tree's own path is at most 62 wide. It shows the
        // folder being scanned, not the file.
        if (columns == 120) {
            EXPECT_EQ(drawn, counter + "  " + tree.str() + "/" + wide + "/" + wide);
        }
    }
    std::setlocale(LC_CTYPE, "C");
}

// The demo tree's files, with the status the scan gives each and the one --cure gives it.
struct DemoFile {
    // `name` is relative to the tree's root and may contain a folder. `cured` is empty for a clean
    // file, which gets no cure row.
    std::string name, status, cured;
};
// Has to match what the demo tool writes: a file added there needs an entry here, and the 8 in the
// option test below has to follow. Seven of these are infected; five can be restored and two are
// deleted.
const std::vector<DemoFile> kDemoFiles = {
    {"clean.exe", "OK", ""},
    {"hello.com", "COM virus", "Вылечен"},
    {"editor.com", "Overwrite 1", "Неизлечим, удалён"},
    {"notes.exe", "Overwrite 2", "Неизлечим, удалён"},
    {"PROG.EXE", "Companion", "Вылечен"},
    {"setup.exe", "Parasitic", "Вылечен"},
    {"viewer.exe", "Windows 9x-virus", "Вылечен"},
    {"games/GAME.COM", "COM virus", "Вылечен"},
};

// The command goes through the shell with the folder in single quotes, so the path must not
// contain one. A failed ASSERT leaves only this helper, and the calling test goes on.
void MakeDemoTree(const std::string& folder) {
    const std::string command =
        std::string(TALMORO_DEMO_TREE_PATH) + " '" + folder + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// The demo files in the order the walk meets them.
std::vector<DemoFile> InWalkOrder(const fs::path& root) {
    std::vector<DemoFile> files;
    for (const std::string& entry : testing_support::Listing(root)) {
        for (const DemoFile& file : kDemoFiles) {
            // An entry of the root is either the file itself or a folder above it: "games" picks
            // "games/GAME.COM", and the added "/" keeps "game" from doing so. Several files in one
            // folder would come in the table's order and not in listing order.
            if (file.name == entry || file.name.rfind(entry + "/", 0) == 0) {
                files.push_back(file);
            }
        }
    }
    return files;
}

// The demo tool answers its options in the folder it runs in, and writes no tree there.
TEST(CliTest, DemoTreeAnswersHelpAndRefusesUnknownOptions) {
    TempDir work;
    const struct {
        std::string args;
        int status;
        bool usageOnStdout;
    } cases[] = {
        {"--help", 0, true}, {"-h", 0, true},        {"--bogus", 2, false},
        {"-x", 2, false},    {"--help x", 2, false}, {"", 2, false},
    };
    // Runs the tool in `work` with `args`, its output into files there; its exit status.
    const auto run = [&work](const std::string& args) {
        // The two output files are created by the shell inside `work`, so the listing checked for
        // each case has to expect them.
        const std::string command =
            "cd '" + work.str() + "' && " + TALMORO_DEMO_TREE_PATH + " " + args + " >out 2>err";
        return std::system(command.c_str());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // std::system returns a wait status and not the exit code, so it has to be unpacked before
        // it is compared with 2. Zero alone means the same in both forms, which the later check of
        // "-- -x" relies on.
        const int status = run(c.args);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string out = Slurp(work.str() + "/out");
        const std::string err = Slurp(work.str() + "/err");
        // On stdout the usage must come first. On stderr it may follow an error message, so there
        // it is searched for anywhere.
        EXPECT_EQ(out.rfind("usage: talmoro-demo-tree", 0) == 0, c.usageOnStdout) << out;
        EXPECT_EQ(err.find("usage: talmoro-demo-tree") != std::string::npos, !c.usageOnStdout)
            << err;
        EXPECT_EQ(testing_support::Listing(work.path()).size(), 2u);  // out and err alone
    }
    // After "--", a folder whose name starts with a dash.
    EXPECT_EQ(run("-- -x"), 0);
    EXPECT_TRUE(fs::exists(work.path() / "-x/notes.exe"));
}

// Null differs from Text only in the byte after the path; both end a row with a newline and share
// the text form of the counters.
enum class Format { Text, Null, Json };

// One expected row, whatever the format. `status` is always the text form, which Code turns into
// the JSON one. `virus` is used by JSON only, where an empty one becomes null, and `byCure`
// selects the type "cure" instead of "file".
struct Printed {
    std::string path, status, virus;
    bool byCure = false;
};

// Any text that is not in the table is taken for a virus name, so "Overwrite 1" gives "infected".
// A new status that is not a virus has to be added here, or the expected JSON would call it
// infected.
std::string Code(const std::string& status) {
    static const std::map<std::string, std::string> codes = {{"OK", "ok"},
                                                             {kAccessError, "access_error"},
                                                             {"Вылечен", "cured"},
                                                             {"Неизлечим, удалён", "deleted"}};
    const auto it = codes.find(status);
    return it != codes.end() ? it->second : "infected";
}

// The lines as a user of each format expects them (paths here are plain ASCII).
std::string Render(const std::vector<Printed>& lines, Format format) {
    std::string out;
    for (const Printed& line : lines) {
        if (format == Format::Json) {
            out +=
                std::string("{\"version\":1,\"type\":\"") + (line.byCure ? "cure" : "file") +
                "\",\"path\":{\"text\":\"" + line.path + "\"},\"status\":\"" + Code(line.status) +
                "\",\"virus\":" + (line.virus.empty() ? "null" : "\"" + line.virus + "\"") + "}\n";
        } else {
            // The separator is added as a char. The literal "\0" would be an empty C string and
            // add nothing.
            out += line.path + (format == Format::Null ? '\0' : '\t') + line.status + "\n";
        }
    }
    return out;
}

// In JSON the duration is fixed at 0, so the exact comparison holds only for a run that reports
// zero seconds.
std::string RenderCounters(Format format, unsigned checked, unsigned infected, unsigned cured,
                           unsigned deleted) {
    if (format == Format::Json) {
        return "{\"version\":1,\"type\":\"summary\",\"checked\":" + std::to_string(checked) +
               ",\"infected\":" + std::to_string(infected) + ",\"cured\":" + std::to_string(cured) +
               ",\"deleted\":" + std::to_string(deleted) + ",\"seconds\":0}\n";
    }
    return Counters(checked, infected, cured, deleted);
}

TEST(CliTest, OptionsAndTheirCombinationsOnTheDemoTree) {
    // Beside the options stands what they should add up to: the row format, infected rows only,
    // counters at the end, cure lines, no output at all. With `quiet` set the other output columns
    // have no effect, which is why --json together with --quiet is entered as Text.
    const struct {
        std::vector<std::string> options;
        Format format;
        bool infectedOnly, summary, cure, quiet;
    } cases[] = {
        {{}, Format::Text, false, true, false, false},
        {{"-i"}, Format::Text, true, true, false, false},
        {{"--infected", "--no-summary"}, Format::Text, true, false, false, false},
        {{"--no-summary"}, Format::Text, false, false, false, false},
        {{"-0"}, Format::Null, false, true, false, false},
        {{"--null", "-i", "--no-summary"}, Format::Null, true, false, false, false},
        {{"--json"}, Format::Json, false, true, false, false},
        {{"--json", "-i"}, Format::Json, true, true, false, false},
        {{"--json", "-0", "--no-summary"}, Format::Json, false, false, false, false},
        {{"-q"}, Format::Text, false, false, false, true},
        {{"--quiet", "--json", "-i"}, Format::Text, false, false, false, true},
        {{"--cure"}, Format::Text, false, true, true, false},
        {{"--cure", "-i", "--no-summary"}, Format::Text, true, false, true, false},
        {{"--cure", "--json"}, Format::Json, false, true, true, false},
        {{"--cure", "-0", "-i"}, Format::Null, true, true, true, false},
        {{"--cure", "-q"}, Format::Text, false, false, true, true},
        {{"-L"}, Format::Text, false, true, false, false},
    };
    for (const auto& c : cases) {
        std::string options;
        for (const std::string& option : c.options) {
            options += option + " ";
        }
        SCOPED_TRACE(options);
        TempDir tree;
        MakeDemoTree(tree.str());
        // Read from the disk before the scanner runs, since with --cure two of the files are gone
        // afterwards.
        const std::vector<DemoFile> files = InWalkOrder(tree.path());
        std::vector<Printed> scanned, cured;
        unsigned infected = 0, curedCount = 0, deletedCount = 0;
        for (const DemoFile& file : files) {
            const std::string path = tree.str() + "/" + file.name;
            const bool isInfected = file.status != "OK";
            infected += isInfected ? 1 : 0;
            if (!c.infectedOnly || isInfected) {
                scanned.push_back({path, file.status, isInfected ? file.status : ""});
            }
            if (isInfected) {
                // The cure row carries the new status, but its virus field still names what the
                // scan found. -i does not matter here, as only infected files are cured.
                cured.push_back({path, file.cured, file.status, true});
                (file.cured == "Вылечен" ? curedCount : deletedCount) += 1;
            }
        }
        // The rotation below moves the first element to the end: --cure -i --no-summary PATH
        // becomes -i --no-summary PATH --cure. The path is always in the list, so there is an
        // element to move even without options.
        std::vector<std::string> args = c.options;
        args.push_back(tree.str());
        // Options may also follow the path.
        std::rotate(args.begin(), args.begin() + 1, args.end());
        const Outcome outcome = RunScanner(args);

        std::string expected;
        if (!c.quiet) {
            expected = Render(scanned, c.format);
            if (c.cure) {
                expected += Render(cured, c.format);
            }
            if (c.summary) {
                expected += c.cure ? RenderCounters(c.format, 8, infected, curedCount, deletedCount)
                                   : RenderCounters(c.format, 8, infected, 0, 0);
            }
        }
        EXPECT_EQ(outcome.out, expected);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 1);
        // editor.com is one of the two files a cure deletes. It must be gone in every run with
        // --cure, the quiet one included, and still there in the others.
        EXPECT_EQ(fs::exists(tree.path() / "editor.com"), !c.cure);
    }
}

// Covers statuses 0 and 2; status 1 in quiet mode is part of the option table above. Even a
// missing path leaves stderr empty.
TEST(CliTest, QuietAnswersByExitStatusAlone) {
    TempDir tree;
    tree.Write("a.exe", "clean");
    const Outcome clean = RunScanner({"-q", tree.str()});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out + clean.err, "");
    const Outcome missing = RunScanner({"-q", tree.str() + "/missing"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out + missing.err, "");
}

TEST(CliTest, HelpAndVersionAnswerOnStdoutAndFailOnAFullDisk) {
    for (const char* option : {"-h", "--help"}) {
        // A wrong option after the help option still gives status 2, so the whole command line has
        // to be looked at before help is answered.
        const Outcome help = RunScanner({option, "--bogus-after-help-is-still-an-error"});
        EXPECT_EQ(help.status, 2);
        const Outcome alone = RunScanner({option});
        EXPECT_EQ(alone.status, 0);
        // Not only options: the help must also mention the access error code, the byte form of a
        // path in JSON and the exit status after a stop signal.
        for (const char* documented :
             {"--infected", "--no-summary", "--quiet", "--null", "--json", "--files-from",
              "--follow-links", "--cure", "--version", "access_error", "{\"bytes\"", "128+N"}) {
            EXPECT_NE(alone.out.find(documented), std::string::npos) << documented;
        }
    }
    for (const char* option : {"-V", "--version"}) {
        const Outcome version = RunScanner({option});
        EXPECT_EQ(version.status, 0);
        // The name, a space and a digit somewhere are required; the version number itself is left
        // open, so a release does not touch this test.
        EXPECT_EQ(version.out.rfind("talmoro-scan ", 0), 0u) << version.out;
        EXPECT_TRUE(version.out.find_first_of("0123456789") != std::string::npos);
        EXPECT_EQ(version.err, "");
    }
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const Outcome full = RunScanner({option}, [] {
            Surroundings around;
            // The text is short enough to sit in an output buffer, so this failure shows only if
            // the command checks that its last flush worked.
            around.stdoutPath = "/dev/full";
            return around;
        }());
        // 1 would say a virus was found.
        EXPECT_EQ(full.status, 2);
        EXPECT_NE(full.err.find("No space left"), std::string::npos) << full.err;
        // A reader that went away is a failure to write like any other, not a signal.
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // Closed before the child starts. While any copy of the read end is open, the short text
        // would simply fit into the pipe and the write would succeed.
        close(pipeFds[0]);
        const Outcome gone = RunScanner({option}, [&pipeFds] {
            Surroundings around;
            around.stdoutFd = pipeFds[1];
            return around;
        }());
        close(pipeFds[1]);
        EXPECT_EQ(gone.status, 2);
        EXPECT_NE(gone.err.find("Broken pipe"), std::string::npos) << gone.err;
    }
}

// Names holding every kind of awkward byte, scanned as "." from their folder, with what each
// format shows of them.
struct OddName {
    // The name as it is on disk. The other two fields describe the whole printed path, so they
    // begin with the "./" that comes from scanning ".".
    std::string name;
    std::string onTerminal;  // escaped as a terminal shows it
    std::string json;        // the JSON path object
};
const std::vector<OddName> kOddNames = {
    {"tab\there.exe", "./tab\\there.exe", R"({"text":"./tab\there.exe"})"},
    {"new\nline.exe", "./new\\nline.exe", R"({"text":"./new\nline.exe"})"},
    {"esc\x1b]0;title\x07.exe", "./esc\\033]0;title\\a.exe",
     R"({"text":"./esc\u001b]0;title\u0007.exe"})"},
    {"\xC0\xFF.exe", "./\\300\\377.exe", R"({"bytes":"Li/A/y5leGU="})"},
    {"back\\slash.exe", "./back\\\\slash.exe", R"({"text":"./back\\slash.exe"})"},
    {"Ünï \"q\".exe", "./Ünï \"q\".exe", R"({"text":"./Ünï \"q\".exe"})"},
    {"c1\xC2\x9B.exe", "./c1\\302\\233.exe", R"({"text":"./c1\u009b.exe"})"},
};

TEST(CliTest, OddNamesInEveryFormatInFilesAndOnATerminal) {
    TempDir tree;
    std::vector<std::string> names;
    for (const OddName& odd : kOddNames) {
        tree.Write(odd.name, "clean");
        names.push_back(odd.name);
    }
    const std::vector<std::string> order = InListingOrder(tree.path(), names);
    const auto expected = [&](Format format, bool onTerminal) {
        std::string out;
        for (const std::string& name : order) {
            const OddName& odd = *std::find_if(kOddNames.begin(), kOddNames.end(),
                                               [&](const OddName& o) { return o.name == name; });
            if (format == Format::Json) {
                out += R"({"version":1,"type":"file","path":)" + odd.json +
                       R"(,"status":"ok","virus":null})" + "\n";
            } else {
                // On a terminal the name is escaped with -0 as well, although that option asks for
                // raw names elsewhere. JSON has its own escapes, so its rows are the same in both
                // places.
                out += (onTerminal ? odd.onTerminal : "./" + odd.name) +
                       (format == Format::Null ? '\0' : '\t') + "OK\n";
            }
        }
        return out;
    };
    const struct {
        const char* option;
        Format format;
    } formats[] = {{"--no-summary", Format::Text}, {"-0", Format::Null}, {"--json", Format::Json}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.option);
        // For the first entry --no-summary is given twice, which must do no harm.
        const Outcome inFile = RunScanner({f.option, "--no-summary", "."}, InFolder(tree.str()));
        EXPECT_EQ(inFile.out, expected(f.format, false));
        EXPECT_EQ(inFile.status, 0);

        std::string shown;
        // Only stdout is the terminal here. With stderr on it too, the progress line would be
        // mixed into `shown` and the exact comparison would fail.
        const Outcome onTerminal =
            RunOnTerminal({f.option, "--no-summary", "."}, shown,
                          {.stdoutThere = true, .stderrThere = false, .columns = 80}, tree.str());
        EXPECT_EQ(onTerminal.status, 0);
        EXPECT_EQ(shown, expected(f.format, true));
    }
}

// Messages on stderr name what the user gave: on a terminal, its control bytes are escaped.
TEST(CliTest, ErrorMessagesOnATerminalEscapeWhatTheyName) {
    TempDir tree;
    // Besides ESC and BEL the name holds U+202E, which turns the reading direction around. It is
    // valid UTF-8 and no control byte, yet it has to appear as \342\200\256.
    const std::string list = tree.str() + "/list\x1b]0;owned\x07\xE2\x80\xAE.txt";
    const std::string listShown = tree.str() + "/list\\033]0;owned\\a\\342\\200\\256.txt";
    const struct {
        std::vector<std::string> args;
        std::string shownPart;
    } cases[] = {
        {{"--files-from", list}, "cannot read the list " + listShown + ": No such file"},
        {{"--bo\x1b[8mgus", "."}, "unknown option --bo\\033[8mgus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownPart);
        std::string shown;
        const Outcome outcome = RunOnTerminal(c.args, shown);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(shown.rfind("talmoro-scan: ", 0), 0u) << shown;
        EXPECT_NE(shown.find(c.shownPart), std::string::npos) << shown;
        // The erase sequence of the progress line also begins with ESC, so this shows as well that
        // a command refused for its arguments draws no progress.
        EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    }
}

// Lists with names that hold a newline need NUL separation; lines work for the rest.
TEST(CliTest, FilesFromReadsPathListsFromAFileOrStdin) {
    TempDir tree;
    tree.Write("odd\nname.com", ComVirus());
    tree.Write("plain.exe", "clean");
    tree.Write("sub/x.exe", "clean");
    const std::string odd = tree.str() + "/odd\nname.com";
    const std::string plain = tree.str() + "/plain.exe";
    const std::string sub = tree.str() + "/sub";
    // Two NULs in a row make an empty entry, which is passed over, and the last entry counts
    // without its NUL. Four entries therefore give three rows, the folder's row being the file in
    // it.
    const std::string nulList = odd + '\0' + plain + '\0' + '\0' + sub;  // no final NUL
    const std::string expected =
        odd + '\0' + "COM virus\n" + plain + '\0' + "OK\n" + sub + "/x.exe" + '\0' + "OK\n";
    tree.Write("list0", nulList);

    const Outcome fromFile =
        RunScanner({"-0", "--no-summary", "--files-from", tree.str() + "/list0"});
    EXPECT_EQ(fromFile.out, expected);
    EXPECT_EQ(fromFile.status, 1);
    const Outcome fromStdin =
        RunScanner({"-0", "--no-summary", "--files-from=-"}, WithStdin(nulList));
    EXPECT_EQ(fromStdin.out, expected);
    // Paths on the command line come first.
    const Outcome both =
        RunScanner({"--no-summary", "--files-from=-", sub}, WithStdin(plain + "\n\n"));
    // The list came with a blank line at its end, and no row or error comes from it.
    EXPECT_EQ(both.out, sub + "/x.exe\tOK\n" + plain + "\tOK\n");
    EXPECT_EQ(both.status, 0);
    // An empty list is an empty scan.
    const Outcome empty = RunScanner({"--files-from", "-"});
    EXPECT_EQ(empty.out, Counters(0, 0));
    EXPECT_EQ(empty.status, 0);

    // A NUL-separated list read as lines would scan paths cut short: refused.
    ExpectOneErrorLine(RunScanner({"--files-from=-"}, WithStdin(nulList)), "-0");
    ExpectOneErrorLine(RunScanner({"--files-from", tree.str() + "/missing"}),
                       tree.str() + "/missing");
    // A list is read as it arrives: what turns out wrong partway ends the scan there. The rows
    // so far stand, the counters do not; a cure would not start.
    tree.Write("dashes", "-\n-\n");
    const std::string found = tree.Write("found.com", ComVirus()).string();
    // `out` holds the rows that were already printed when the list turned out wrong: one for the
    // first "-", which is the empty standard input, none where the list itself is standard input,
    // and found.com before the entry of 100,000 bytes.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string stdinText;
        std::string out;
        std::string mentioned;
    } partway[] = {
        // Standard input is read once, and is no path of the list that it is.
        {"stdin twice", {"--files-from", tree.str() + "/dashes"}, "", "-\tOK\n", "more than once"},
        {"stdin in its own list", {"--files-from=-"}, "-\n", "", "both"},
        // An entry without end is no path: the list is not held whole to find its end.
        {"endless entry",
         {"--cure", "--files-from=-"},
         found + "\n" + std::string(100'000, 'a'),
         found + "\tCOM virus\n",
         "longer than"},
    };
    for (const auto& c : partway) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = RunScanner(c.args, WithStdin(c.stdinText));
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_NE(outcome.err.find(c.mentioned), std::string::npos) << outcome.err;
    }
    // found.com was reported as infected under --cure and is still unchanged, because cures wait
    // for the end of the scan and this scan broke off.
    EXPECT_EQ(Slurp(found), ComVirus());
}

// Stop signals: a scan of many infected files with stdout into a small pipe. The test reads
// until the scan has got far enough, sends the signal and reads the rest: the command cannot
// finish before the signal, since it waits for the pipe.
class StopSignalTest : public testing::TestWithParam<std::tuple<int, bool>> {};

// Enough rows to keep the command from finishing early. Each is at least 64 bytes long even
// without the tree's path, so together they pass 380,000 bytes, far more than the pipe made below
// can hold.
constexpr int kSignalFiles = 6000;

// Reads the number after the last `caption`: for "Проверено: 12" it steps over the caption and one
// space, and stoul stops at the first character that is no digit. A missing caption is reported as
// a failure and gives 0, so the test can go on to its other checks.
unsigned CounterValue(const std::string& out, const std::string& caption) {
    const std::size_t at = out.rfind(caption + " ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << caption << " in the output";
        return 0;
    }
    return static_cast<unsigned>(std::stoul(out.substr(at + caption.size() + 1)));
}

TEST_P(StopSignalTest, WritesEveryDecidedLineAndTheCountersAndExitsWith128PlusSignal) {
    const auto [signal, cure] = GetParam();
    TempDir tree;
    const std::vector<std::uint8_t> program = samples::CleanProgram(900);
    const std::vector<std::uint8_t> infected = samples::InfectedCom(program);
    std::vector<std::string> paths;
    for (int i = 0; i < kSignalFiles; ++i) {
        // Long names: the rows overflow the command's output buffer wherever the tree lies.
        const std::string name = "folder-with-a-long-name-" + std::to_string(i % 4) +
                                 "/file-with-a-long-name-" + std::to_string(i) + ".com";
        paths.push_back(tree.Write(name, infected).string());
    }
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Asks Linux for a pipe of a single page, so that the command soon blocks in a write while the
    // test is not reading.
    fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
    TempDir outputs;
    const std::string errPath = outputs.str() + "/err";
    std::vector<std::string> args = {tree.str()};
    if (cure) {
        args.insert(args.begin(), "--cure");
    }
    const pid_t child = fork();
    if (child == 0) {
        // The child must not hold the read end: with a reader of its own the pipe would not count
        // as abandoned if the test went away.
        close(pipeFds[0]);
        Surroundings around;
        // The data folder lies outside the scanned tree, so nothing the command stores there can
        // turn up as a row.
        around.dataHome = outputs.str() + "/data";
        // Nothing follows this call in the child's branch, so it must not return; otherwise the
        // child would run the rest of the test as a second copy.
        ExecScanner(args, open("/dev/null", O_RDONLY), pipeFds[1],
                    open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), around);
    }
    // As long as the test holds a write end itself, reading to the end below would never see the
    // end of the output.
    close(pipeFds[1]);
    // A scan: the first lines (out once the output buffer filled). A cure: the first cure's
    // line, flushed as soon as it is written.
    const std::string awaited = cure ? "\tВылечен\n" : "\n";
    std::string out;
    char buffer[4096];
    // The whole text is searched after each read, because the awaited line can be split between
    // two of them.
    while (out.find(awaited) == std::string::npos) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        ASSERT_GT(got, 0) << "the output ended before the awaited line";
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ASSERT_EQ(kill(child, signal), 0);
    // Reading has to come before waiting: the command may be blocked on the full pipe and could
    // not exit until someone empties it.
    out += ReadAll(pipeFds[0]);
    close(pipeFds[0]);
    // 130 for SIGINT and 143 for SIGTERM.
    EXPECT_EQ(WaitForExit(child), 128 + signal);
    EXPECT_EQ(Slurp(errPath), "");

    // Every line is whole, the counters close the output.
    const std::string counters = out.substr(out.rfind("Проверено: "));
    const unsigned checked = CounterValue(counters, "Проверено:");
    EXPECT_EQ(CounterValue(counters, "Инфицированных:"), checked);
    const std::string rows = out.substr(0, out.size() - counters.size());
    std::set<std::string> listed, curedLines;
    std::size_t start = 0;
    // Leaves `start` just behind the last newline. If the signal had cut a row short, its
    // remainder would lie beyond that point, which the comparison with rows.size() after the loop
    // finds.
    for (std::size_t end; (end = rows.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = rows.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string path = line.substr(0, tab);
        const std::string status = line.substr(tab + 1);
        // A path may be listed as infected once only. Any other status has to be a cure's, and its
        // path must have been listed before it.
        if (status == "COM virus") {
            EXPECT_TRUE(listed.insert(path).second) << path;
        } else {
            EXPECT_EQ(status, "Вылечен");
            EXPECT_TRUE(listed.count(path) == 1) << path;
            curedLines.insert(path);
        }
    }
    EXPECT_EQ(start, rows.size());
    EXPECT_EQ(listed.size(), checked);
    // Also checked for the plain scan, where no cure line exists and the counter has to be printed
    // as 0.
    EXPECT_EQ(CounterValue(counters, "Исцелено:"), curedLines.size());
    // The signal meets the two runs in different phases. With --cure it was sent after a cure
    // line, so all 6000 rows are out but not all cures are done; without it the scan itself is cut
    // off, after at least one file and before the last.
    if (cure) {
        EXPECT_EQ(checked, static_cast<unsigned>(kSignalFiles));  // the scan was over
        EXPECT_LT(curedLines.size(), static_cast<std::size_t>(kSignalFiles));
    } else {
        EXPECT_GT(checked, 0u);
        EXPECT_LT(checked, static_cast<unsigned>(kSignalFiles));
    }
    // The files changed on disk are exactly those with a cure line.
    for (const std::string& path : paths) {
        // A file must be either fully restored or untouched. A cure that was under way when the
        // signal came is thus finished and printed, or was never begun.
        const std::vector<std::uint8_t> bytes = testing_support::ReadBytes(path);
        EXPECT_EQ(bytes == program, curedLines.count(path) == 1) << path;
        EXPECT_TRUE(bytes == program || bytes == infected) << path;
    }
}

// Two signals with and without --cure make four tests.
INSTANTIATE_TEST_SUITE_P(SignalsDuringScanAndCure, StopSignalTest,
                         testing::Combine(testing::Values(SIGINT, SIGTERM), testing::Bool()));

// Deleted files go into the quarantine, which lists them, gives them back and empties.
class CliQuarantine : public testing::Test {
  protected:
    // Runs talmoro-scan with the quarantine in `data`.
    Outcome Run(const std::vector<std::string>& args) const {
        // Points the scanner's data folder at a temporary one, which keeps the tests away from the
        // quarantine of the user who runs them and from each other.
        Surroundings around;
        around.dataHome = data.str();
        return RunScanner(args, around);
    }
    // Where the quarantine lies inside the data folder when no --quarantine-dir is given.
    std::string Store() const { return data.str() + "/talmoro/quarantine"; }
    // The listing's lines, each cut at its tabs.
    std::vector<std::vector<std::string>> Listed() const {
        const Outcome listing = Run({"--quarantine"});
        EXPECT_EQ(listing.status, 0);
        EXPECT_EQ(listing.err, "");
        std::vector<std::vector<std::string>> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = listing.out.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::vector<std::string> fields;
            const std::string line = listing.out.substr(start, end - start);
            // Cuts at each tab and takes the rest of the line as the last field. There `tab` is
            // npos, so the length becomes a huge number that substr limits to what is left. "a\tb"
            // gives "a" and "b", and an empty line gives one empty field.
            for (std::size_t from = 0, tab;; from = tab + 1) {
                tab = line.find('\t', from);
                fields.push_back(line.substr(from, tab - from));
                if (tab == std::string::npos) {
                    break;
                }
            }
            lines.push_back(fields);
        }
        return lines;
    }

    // Two separate folders, so that a scan of `tree` never meets the quarantined files in `data`.
    TempDir tree;
    TempDir data;
};

TEST_F(CliQuarantine, ACuredDeletionIsListedRestoredAndPurged) {
    const std::vector<std::uint8_t> editor = samples::OverwrittenProgram(1);
    tree.Write("editor.com", editor);
    tree.Write("old/notes.exe", samples::OverwrittenProgram(2));
    ASSERT_EQ(Run({"--cure", "-q", tree.str()}).status, 1);
    EXPECT_FALSE(fs::exists(tree.path() / "editor.com"));
    // Quarantined files still hold their viruses, so only the owner may enter the folder, and the
    // files in it can be read and written by the owner but not run.
    EXPECT_EQ(fs::status(Store()).permissions(), fs::perms::owner_all);
    for (const std::string& name : testing_support::Listing(Store())) {
        EXPECT_TRUE(name.ends_with(".bin") || name.ends_with(".record")) << name;
        EXPECT_EQ(fs::status(Store() + "/" + name).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }

    auto listed = Listed();
    ASSERT_EQ(listed.size(), 2u);
    // The test assumes no order of the listing and sorts by the third field, the virus name, which
    // differs between the two files. The first field is the id that --restore takes, the fourth is
    // the full path.
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.at(2) < b.at(2); });
    ASSERT_EQ(listed[0].size(), 4u);
    EXPECT_EQ(listed[0][2], "Overwrite 1");
    EXPECT_EQ(listed[0][3], tree.str() + "/editor.com");
    EXPECT_EQ(listed[1][3], tree.str() + "/old/notes.exe");

    // By id: the file comes back as it was, and leaves the list.
    const Outcome restored = Run({"--restore", listed[0][0]});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(testing_support::ReadBytes(tree.path() / "editor.com"), editor);
    EXPECT_EQ(Listed().size(), 1u);

    // Never over a file that took its place, nor into a folder that is gone.
    tree.Write("old/notes.exe", "newer");
    ExpectOneErrorLine(Run({"--restore=" + tree.str() + "/old/notes.exe"}), "exists");
    // The refused restore must leave the newer file as it is.
    EXPECT_EQ(Slurp(tree.str() + "/old/notes.exe"), "newer");
    fs::remove_all(tree.path() / "old");
    // The same entry is asked for again, so the refusal before must have kept it in the
    // quarantine. Now the file in its way is gone, but so is the folder.
    ExpectOneErrorLine(Run({"--restore=" + tree.str() + "/old/notes.exe"}), "no longer exists");
    // This id was restored above and has left the list, so it is unknown now and the message has
    // to quote it.
    ExpectOneErrorLine(Run({"--restore=" + listed[0][0]}), listed[0][0]);

    const Outcome purged = Run({"--purge"});
    EXPECT_EQ(purged.status, 0);
    // Checked through the command and on the disk, as an empty list alone would not show that the
    // stored files are gone too.
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(testing_support::Listing(Store()).empty());
}

// A relative path is kept from the folder the scan ran in, and found from there again.
TEST_F(CliQuarantine, ARelativePathIsKeptWhole) {
    tree.Write("editor.com", samples::OverwrittenProgram(1));
    // The fixture's Run sets only the data folder. This test also needs a working directory, so it
    // puts the surroundings together itself.
    Surroundings around = InFolder(tree.str());
    around.dataHome = data.str();
    ASSERT_EQ(RunScanner({"--cure", "-q", "editor.com"}, around).status, 1);
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Listed()[0].at(3), tree.str() + "/editor.com");

    // The entry is stored under its absolute path, so the relative one has to be completed from
    // the working directory before it can match.
    EXPECT_EQ(RunScanner({"--restore", "editor.com"}, around).status, 0);
    EXPECT_TRUE(fs::exists(tree.path() / "editor.com"));
}

TEST_F(CliQuarantine, AFolderOfItsOwnOrNoneAtAll) {
    tree.Write("a/editor.com", samples::OverwrittenProgram(1));
    tree.Write("b/editor.com", samples::OverwrittenProgram(1));
    const std::string own = data.str() + "/own";

    ASSERT_EQ(Run({"--cure", "-q", "--quarantine-dir=" + own, tree.str() + "/a"}).status, 1);
    // Deleted outright: the checks below find no copy of this file in either place.
    ASSERT_EQ(Run({"--cure", "-q", "--no-quarantine", tree.str() + "/b"}).status, 1);

    EXPECT_FALSE(fs::exists(tree.path() / "a/editor.com"));
    EXPECT_FALSE(fs::exists(tree.path() / "b/editor.com"));
    EXPECT_EQ(testing_support::Listing(own).size(), 2u);  // its file and its record
    // Neither run used the default place, so it must not even have been created.
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_NE(Run({"--quarantine", "--quarantine-dir", own}).out.find("a/editor.com\n"),
              std::string::npos);
}

TEST_F(CliQuarantine, NamesAreEscapedOnATerminal) {
    tree.Write("line\nbreak.com", samples::OverwrittenProgram(1));
    // The quarantine is named by an option because the RunOnTerminal call below passes no
    // surroundings that could carry the data folder. All runs of this test use the same option and
    // so the same store.
    const std::string own = "--quarantine-dir=" + data.str();
    ASSERT_EQ(Run({"--cure", "-q", own, tree.str()}).status, 1);

    std::string shown;
    RunOnTerminal({"--quarantine", own}, shown, {.stdoutThere = true, .stderrThere = true});
    EXPECT_NE(shown.find(tree.str() + "/line\\nbreak.com"), std::string::npos) << shown;
    // Into a file, the bytes as they are.
    EXPECT_NE(Run({"--quarantine", own}).out.find("/line\nbreak.com\n"), std::string::npos);
}

}  // namespace
