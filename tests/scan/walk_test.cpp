#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/signatures.h"
#include "platform/file_find.h"
#include "scan/scan_state.h"
#include "scan/status_texts.h"
#include "scan/walk.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InListingOrder;
using testing_support::RecordingWindow;
using testing_support::TempDir;

const std::string kAccessError = kStatusAccessError;

struct PlannedEntry {
    std::string stem;
    std::string suffix;
    bool isFolder = false;
};

// Makes the planned entries in `folder` so that the system enumerates them in the planned
// order: the order is not sorted (most file systems hash the names), so name variants are tried
// until one fits. Returns the names made, in that order.
std::vector<std::string> MakeInOrder(const fs::path& folder,
                                     const std::vector<PlannedEntry>& plan) {
    fs::create_directories(folder);
    for (int variant = 0; variant < 500; ++variant) {
        std::vector<std::string> names;
        for (const PlannedEntry& entry : plan) {
            names.push_back(entry.stem + std::to_string(variant) + entry.suffix);
        }
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // Alternate the creation order too, for file systems that list in that order.
            const std::size_t k = variant % 2 == 0 ? i : plan.size() - 1 - i;
            if (plan[k].isFolder) {
                fs::create_directory(folder / names[k]);
            } else {
                std::ofstream(folder / names[k]) << "clean";
            }
        }
        if (InListingOrder(folder, names) == names) {
            return names;
        }
        for (const std::string& name : names) {
            fs::remove_all(folder / name);
        }
    }
    ADD_FAILURE() << "no name variant gives the planned order in " << folder;
    return {};
}

std::string Infection(int virusIndex) {
    const VirusSignature& sig = g_signatures[virusIndex];
    return "MZ" + std::string(reinterpret_cast<const char*>(sig.abPattern), sig.cbPattern) + "end";
}

platform::FileId IdOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void Link(const std::string& target, const fs::path& link) {
    fs::create_directory_symlink(target, link);
}

// "index path status" of every row the window got, in order.
std::vector<std::string> RowLines(const RecordingWindow& window) {
    std::vector<std::string> lines;
    for (const RowRef& row : window.Rows()) {
        lines.push_back(std::to_string(row->index) + " " + row->path + " " + row->status);
    }
    return lines;
}

std::vector<std::string> SortedPaths(const RecordingWindow& window) {
    std::vector<std::string> paths;
    for (const RowRef& row : window.Rows()) {
        paths.push_back(row->path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class WalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hDlg = &window;
        g_bScanning = true;
        g_bAbort = false;
        g_wFiles = 0;
        g_wInfected = 0;
    }
    void TearDown() override {
        g_hDlg = nullptr;
        g_bScanning = false;
        g_bAbort = false;
    }

    std::string Path(const std::string& relative) const { return tree.str() + "/" + relative; }

    std::uint32_t Count(const std::string& folder) {
        g_wFiles = 0;
        CountFiles(folder);
        return g_wFiles;
    }

    // The rows of a scanning pass of its own (in a window of its own) over `folder`.
    static std::vector<std::string> ScanRows(const std::string& folder) {
        RecordingWindow own;
        ScanWindow* const before = g_hDlg;
        g_hDlg = &own;
        g_wFiles = 0;
        ScanFolder(folder);
        g_hDlg = before;
        return RowLines(own);
    }

    RecordingWindow window;
    TempDir tree;
};

TEST_F(WalkTest, CandidatesAreExeAndComByTheLastFourCharactersInAnyCase) {
    for (const char* name : {"a.exe", "B.COM", "c.Exe", "d.txt", "e.exe.txt", "exe", ".com"}) {
        tree.Write(name, "clean");
    }
    std::vector<std::string> expected;
    for (const std::string& name :
         InListingOrder(tree.path(), {"a.exe", "B.COM", "c.Exe", ".com"})) {
        expected.push_back(std::to_string(expected.size()) + " " + Path(name) + " OK");
    }
    ScanFolder(tree.str());
    EXPECT_EQ(RowLines(window), expected);
    EXPECT_EQ(g_wFiles, 4u);
    EXPECT_EQ(Count(tree.str()), 4u);
}

TEST_F(WalkTest, FolderNamedLikeCandidateIsEnteredAndGetsNoRow) {
    tree.Write("sub.exe/x.com", "clean");
    ScanFolder(tree.str());
    EXPECT_EQ(RowLines(window), std::vector<std::string>{"0 " + Path("sub.exe/x.com") + " OK"});
}

TEST_F(WalkTest, SubfolderIsWalkedBeforeTheFoldersLaterEntries) {
    const auto names = MakeInOrder(tree.path(), {{"a", ".exe"}, {"S", "", true}, {"z", ".exe"}});
    ASSERT_EQ(names.size(), 3u);
    tree.Write(names[1] + "/s1.exe", "clean");
    ScanFolder(tree.str());
    const std::vector<std::string> expected = {
        "pos 0",
        "row 0 " + Path(names[0]) + " OK",
        "int 1004 1",
        "pos 1",
        "row 1 " + Path(names[1] + "/s1.exe") + " OK",
        "int 1004 2",
        "pos 2",
        "row 2 " + Path(names[2]) + " OK",
        "int 1004 3",
    };
    EXPECT_EQ(window.Calls(), expected);
}

TEST_F(WalkTest, FolderWithOrWithoutFinalSeparatorGivesTheSamePaths) {
    tree.Write("a.exe", "clean");
    tree.Write("sub/b.com", "clean");
    const auto plain = ScanRows(tree.str());
    EXPECT_EQ(plain.size(), 2u);
    EXPECT_EQ(ScanRows(tree.str() + "/"), plain);
    EXPECT_EQ(ScanRows(tree.str() + "//"), plain);
}

TEST_F(WalkTest, InfectedFileShowsVirusNameThenInfectedThenCheckedCount) {
    for (int virus = 0; virus < kVirusCount; ++virus) {
        SCOPED_TRACE(g_virusNames[virus]);
        TempDir own;
        RecordingWindow ownWindow;
        g_hDlg = &ownWindow;
        g_wFiles = 0;
        g_wInfected = 0;
        own.Write("v.com", Infection(virus));
        ScanFolder(own.str());
        const std::vector<std::string> expected = {
            "pos 0",
            "row 0 " + own.str() + "/v.com " + g_virusNames[virus],
            "int 1005 1",
            "int 1004 1",
        };
        EXPECT_EQ(ownWindow.Calls(), expected);
        EXPECT_EQ(g_wInfected, 1u);
    }
}

TEST_F(WalkTest, UnreadableCandidateIsAnExaminedAccessErrorRow) {
    fs::create_symlink("missing-target", tree.path() / "dangling.exe");
    fs::create_symlink("loop.exe", tree.path() / "loop.exe");
    ASSERT_EQ(mkfifo(Path("pipe.com").c_str(), 0644), 0);
    ScanFolder(tree.str());
    std::vector<std::string> expected;
    for (const std::string& name :
         InListingOrder(tree.path(), {"dangling.exe", "loop.exe", "pipe.com"})) {
        expected.push_back(std::to_string(expected.size()) + " " + Path(name) + " " + kAccessError);
    }
    EXPECT_EQ(RowLines(window), expected);
    EXPECT_EQ(window.Label(IDC_CHECKED), "3");
    EXPECT_EQ(g_wInfected, 0u);
    for (const std::string& call : window.Calls()) {
        EXPECT_EQ(call.rfind("int 1005", 0), std::string::npos) << call;
    }
}

TEST_F(WalkTest, RowKeepsTheIdentityOfTheFileAsOpened) {
    TempDir elsewhere;
    const fs::path target = elsewhere.Write("target.bin", "clean");
    tree.Write("sub/a.exe", "clean");
    fs::create_symlink(target, tree.path() / "sub/link.exe");
    fs::create_symlink("missing", tree.path() / "sub/gone.exe");
    ScanFolder(tree.str());
    for (const RowRef& row : window.Rows()) {
        SCOPED_TRACE(row->path);
        if (row->path == Path("sub/a.exe")) {
            EXPECT_EQ(row->id, IdOf(row->path));
        } else if (row->path == Path("sub/link.exe")) {
            EXPECT_EQ(row->id, IdOf(target));
        } else {
            EXPECT_EQ(row->status, kAccessError);
            EXPECT_EQ(row->id, platform::FileId{});
        }
    }
    EXPECT_EQ(window.Rows().size(), 3u);
}

TEST_F(WalkTest, CountingPassIgnoresTheFlagAndAddsToTheCount) {
    tree.Write("a.exe", "clean");
    tree.Write("one/b.com", "clean");
    tree.Write("one/two/c.EXE", "clean");
    tree.Write("one/two/readme.txt", "clean");
    g_bScanning = false;
    g_wFiles = 10;
    CountFiles(tree.str());
    EXPECT_EQ(g_wFiles, 13u);
    EXPECT_TRUE(window.Calls().empty());
}

TEST_F(WalkTest, ClearedFlagListsNothingAndLeavesTheCounters) {
    tree.Write("a.exe", "clean");
    tree.Write("one/b.com", "clean");
    g_bScanning = false;
    ScanFolder(tree.str());
    EXPECT_TRUE(window.Calls().empty());
    EXPECT_EQ(g_wFiles, 0u);
}

// The flag cleared inside F/S after s1: nothing more is listed, neither in S, nor in the
// folder T that F lists before its own next candidate, nor at that candidate.
TEST_F(WalkTest, StopEndsEveryLevelAtItsNextCandidate) {
    const auto top = MakeInOrder(tree.path(), {{"S", "", true}, {"T", "", true}, {"f", ".exe"}});
    ASSERT_EQ(top.size(), 3u);
    const auto inS = MakeInOrder(tree.path() / top[0], {{"s1_", ".exe"}, {"s2_", ".exe"}});
    ASSERT_EQ(inS.size(), 2u);
    tree.Write(top[1] + "/t1.exe", "clean");
    const std::string first = Path(top[0] + "/" + inS[0]);
    window.OnCall([&](const std::string& call) {
        if (call == "row 0 " + first + " OK") {
            g_bScanning = false;
        }
    });
    ScanFolder(tree.str());
    EXPECT_EQ(RowLines(window), std::vector<std::string>{"0 " + first + " OK"});
    EXPECT_EQ(g_wFiles, 1u);
}

TEST_F(WalkTest, AbortEndsBothPassesAtTheirNextEntry) {
    for (const char* name : {"a.exe", "b.exe", "c.exe", "sub/d.exe", "sub/e.exe"}) {
        tree.Write(name, "clean");
    }
    g_bAbort = true;
    EXPECT_EQ(Count(tree.str()), 0u);
    ScanFolder(tree.str());
    EXPECT_TRUE(window.Calls().empty());

    g_bAbort = false;
    g_wFiles = 0;
    window.OnCall([](const std::string& call) {
        if (call.rfind("row ", 0) == 0) {
            g_bAbort = true;
        }
    });
    ScanFolder(tree.str());
    EXPECT_EQ(window.Rows().size(), 1u);
}

TEST_F(WalkTest, LinkBackToTheWalkPathIsSkippedAndLinkToSiblingIsWalked) {
    tree.Write("x.exe", "clean");
    tree.Write("a/x.exe", "clean");
    tree.Write("a/b/x.exe", "clean");
    tree.Write("c/c.exe", "clean");
    Link(".", tree.path() / "a/self");
    Link("..", tree.path() / "a/up");
    Link("../..", tree.path() / "a/b/grandparent");
    Link("../c", tree.path() / "a/sibling");
    const std::vector<std::string> expected = {Path("a/b/x.exe"), Path("a/sibling/c.exe"),
                                               Path("a/x.exe"), Path("c/c.exe"), Path("x.exe")};
    ScanFolder(tree.str());
    EXPECT_EQ(SortedPaths(window), expected);
    EXPECT_EQ(Count(tree.str()), 5u);
}

TEST_F(WalkTest, LinkGivenAsTheFolderIsWalkedUnderItsOwnPath) {
    TempDir real;
    real.Write("in/a.exe", "clean");
    Link(real.str(), tree.path() / "alias");
    Link("..", real.path() / "in/back");
    ScanFolder(Path("alias"));
    EXPECT_EQ(RowLines(window), std::vector<std::string>{"0 " + Path("alias/in/a.exe") + " OK"});
}

TEST_F(WalkTest, CountersGoOnPastSixteenBitsAndRowsAreAppended) {
    tree.Write("one/v.com", Infection(0));
    tree.Write("two/clean.exe", "clean");
    g_wFiles = 65535;
    g_wInfected = 65535;
    ScanFolder(Path("one"));
    const std::vector<std::string> expected = {
        "pos 65535",
        "row 65535 " + Path("one/v.com") + " " + g_virusNames[0],
        "int 1005 65536",
        "int 1004 65536",
    };
    EXPECT_EQ(window.Calls(), expected);
    ScanFolder(Path("two"));
    EXPECT_EQ(RowLines(window).back(), "65536 " + Path("two/clean.exe") + " OK");
    EXPECT_EQ(window.Label(IDC_CHECKED), "65537");
}

TEST_F(WalkTest, MissingFolderContributesNothing) {
    ScanFolder(Path("missing"));
    EXPECT_EQ(Count(Path("missing")), 0u);
    EXPECT_TRUE(window.Calls().empty());
}

// A folder that cannot be listed can only be made for a process without root's rights: the
// walk runs in a child that gives them up, and sends its row paths back through a pipe.
TEST(UnlistableSubfolderTest, YieldsNoRowAndTheWalkGoesOn) {
    TempDir tree;
    tree.Write("locked/x.exe", "clean");
    tree.Write("open/y.exe", "clean");
    tree.Write("z.exe", "clean");
    fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::permissions(tree.path() / "locked", fs::perms::none);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(77);
        }
        RecordingWindow window;
        g_hDlg = &window;
        g_bScanning = true;
        CountFiles(tree.str());
        std::string report = std::to_string(g_wFiles) + "\n";
        g_wFiles = 0;
        ScanFolder(tree.str());
        for (const std::string& path : SortedPaths(window)) {
            report += path + "\n";
        }
        const bool sent =
            write(pipeFds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(sent ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(tree.path() / "locked", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "cannot give up root's rights here";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report, "2\n" + tree.str() + "/open/y.exe\n" + tree.str() + "/z.exe\n");
}

TEST(FileFindTest, RootFolderGivesPathsWithOneSeparator) {
    platform::FileFind find;
    ASSERT_TRUE(find.FindFile("/"));
    int seen = 0;
    for (bool more = true; more;) {
        more = find.FindNextFile();
        if (!find.IsDots()) {
            EXPECT_EQ(find.GetFilePath(), "/" + std::string(find.FileName()));
            ++seen;
        }
    }
    EXPECT_GT(seen, 0);
}

TEST(FileFindTest, LastEntryComesWithFalse) {
    TempDir tree;
    tree.Write("only", "x");
    platform::FileFind find;
    ASSERT_TRUE(find.FindFile(tree.str()));
    std::vector<std::pair<std::string, bool>> seen;
    for (bool more = true; more;) {
        more = find.FindNextFile();
        seen.emplace_back(find.FileName(), more);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].second);
    EXPECT_TRUE(seen[1].second);
    EXPECT_FALSE(seen[2].second);
    std::vector<std::string> names;
    for (const auto& [name, more] : seen) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "only"}));
}

TEST(FileFindTest, WhatIsNoListableFolderFailsWithItsReason) {
    TempDir tree;
    tree.Write("file", "x");
    ASSERT_EQ(mkfifo((tree.str() + "/fifo").c_str(), 0644), 0);
    fs::create_symlink("nowhere", tree.path() / "dangling");
    fs::create_symlink("loop", tree.path() / "loop");
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"missing", ENOENT},  {"file", ENOTDIR}, {"fifo", ENOTDIR},
        {"dangling", ENOENT}, {"loop", ELOOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FileFind find;
        errno = 0;
        EXPECT_FALSE(find.FindFile(tree.str() + "/" + c.name));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(find.FolderFd(), -1);
    }
}

TEST(FileFindTest, DirectoryTestFollowsLinks) {
    TempDir tree;
    tree.Write("dir/f", "x");
    tree.Write("file", "x");
    fs::create_directory_symlink("dir", tree.path() / "to-dir");
    fs::create_symlink("file", tree.path() / "to-file");
    fs::create_symlink("nowhere", tree.path() / "dangling");
    platform::FileFind find;
    ASSERT_TRUE(find.FindFile(tree.str()));
    std::vector<std::string> folders;
    for (bool more = true; more;) {
        more = find.FindNextFile();
        if (!find.IsDots() && find.IsDirectory()) {
            folders.emplace_back(find.FileName());
        }
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"dir", "to-dir"}));
}

}  // namespace
