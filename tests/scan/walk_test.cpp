#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cure/cure_request.h"
#include "engine/signatures.h"
#include "platform/file_fault.h"
#include "platform/file_find.h"
#include "scan/folder_stack.h"
#include "scan/program_texts.h"
#include "scan/scan_state.h"
#include "scan/walk.h"
#include "tests/support/recording_window.h"
#include "tests/support/row_status.h"
#include "tests/support/stored_zip.h"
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
    return platform::FileIdOf(st);
}

void Link(const std::string& target, const fs::path& link) {
    fs::create_directory_symlink(target, link);
}

// "index path status" of every row the window got, in order.
std::vector<std::string> RowLines(const RecordingWindow& window) {
    std::vector<std::string> lines;
    for (const RowRef& row : window.Rows()) {
        lines.push_back(std::to_string(row->index) + " " + row->path + " " + StatusOf(*row));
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
    void SetUp() override { scan.scanning = true; }
    void TearDown() override { platform::SetFileFaultForTesting(nullptr); }

    std::string Path(const std::string& relative) const { return tree.str() + "/" + relative; }

    std::uint32_t Count(const std::string& folder) {
        scan.files = 0;
        scan.uncountedRows = 0;
        scan.walked = 0;
        CountFiles(scan, folder);
        return scan.files;
    }

    // The rows of a scanning pass of its own (in a window of its own) over `folder`.
    std::vector<std::string> ScanRows(const std::string& folder) {
        RecordingWindow own;
        ScanReport* const before = scan.report;
        scan.report = &own;
        scan.files = 0;
        scan.uncountedRows = 0;
        scan.walked = 0;
        ScanFolder(scan, folder);
        scan.report = before;
        return RowLines(own);
    }

    RecordingWindow window;
    ScanRun scan{&window};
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
    ScanFolder(scan, tree.str());
    EXPECT_EQ(RowLines(window), expected);
    EXPECT_EQ(scan.files, 4u);
    EXPECT_EQ(Count(tree.str()), 4u);
}

TEST_F(WalkTest, FolderNamedLikeCandidateIsEnteredAndGetsNoRow) {
    tree.Write("sub.exe/x.com", "clean");
    ScanFolder(scan, tree.str());
    EXPECT_EQ(RowLines(window), std::vector<std::string>{"0 " + Path("sub.exe/x.com") + " OK"});
}

TEST_F(WalkTest, SubfolderIsWalkedBeforeTheFoldersLaterEntries) {
    const auto names = MakeInOrder(tree.path(), {{"a", ".exe"}, {"S", "", true}, {"z", ".exe"}});
    ASSERT_EQ(names.size(), 3u);
    tree.Write(names[1] + "/s1.exe", "clean");
    ScanFolder(scan, tree.str());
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
        scan.report = &ownWindow;
        scan.files = 0;
        scan.uncountedRows = 0;
        scan.walked = 0;
        scan.infected = 0;
        own.Write("v.com", Infection(virus));
        ScanFolder(scan, own.str());
        const std::vector<std::string> expected = {
            "pos 0",
            "row 0 " + own.str() + "/v.com " + g_virusNames[virus],
            "int 1005 1",
            "int 1004 1",
        };
        EXPECT_EQ(ownWindow.Calls(), expected);
        EXPECT_EQ(scan.infected, 1u);
    }
}

// A candidate that is no regular file is listed as unreadable without being opened; links to
// files count only when links are followed.
TEST_F(WalkTest, UnreadableCandidateIsAnExaminedAccessErrorRow) {
    fs::create_symlink("missing-target", tree.path() / "dangling.exe");
    fs::create_symlink("loop.exe", tree.path() / "loop.exe");
    ASSERT_EQ(mkfifo(Path("pipe.com").c_str(), 0644), 0);
    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "links followed" : "links not followed");
        RecordingWindow own;
        scan.report = &own;
        scan.followLinks = follow;
        scan.files = 0;
        scan.uncountedRows = 0;
        scan.walked = 0;
        const std::vector<std::string> names =
            follow ? std::vector<std::string>{"dangling.exe", "loop.exe", "pipe.com"}
                   : std::vector<std::string>{"pipe.com"};
        ScanFolder(scan, tree.str());
        std::vector<std::string> expected;
        for (const std::string& name : InListingOrder(tree.path(), names)) {
            expected.push_back(std::to_string(expected.size()) + " " + Path(name) + " " +
                               kAccessError);
        }
        EXPECT_EQ(RowLines(own), expected);
        EXPECT_EQ(own.Label(IDC_CHECKED), std::to_string(names.size()));
        EXPECT_EQ(scan.infected, 0u);
        for (const std::string& call : own.Calls()) {
            EXPECT_EQ(call.rfind("int 1005", 0), std::string::npos) << call;
        }
    }
}

TEST_F(WalkTest, RowKeepsTheIdentityOfTheFileAsOpened) {
    TempDir elsewhere;
    const fs::path target = elsewhere.Write("target.bin", "clean");
    tree.Write("sub/a.exe", "clean");
    fs::create_symlink(target, tree.path() / "sub/link.exe");
    fs::create_symlink("missing", tree.path() / "sub/gone.exe");
    scan.followLinks = true;
    ScanFolder(scan, tree.str());
    for (const RowRef& row : window.Rows()) {
        SCOPED_TRACE(row->path);
        if (row->path == Path("sub/a.exe")) {
            EXPECT_EQ(row->id, IdOf(row->path));
        } else if (row->path == Path("sub/link.exe")) {
            EXPECT_EQ(row->id, IdOf(target));
        } else {
            EXPECT_EQ(StatusOf(*row), kAccessError);
            EXPECT_EQ(row->id, platform::FileId{});
        }
    }
    EXPECT_EQ(window.Rows().size(), 3u);
}

TEST_F(WalkTest, CountingPassAddsToTheCountAndEndsWhenTheFlagIsCleared) {
    tree.Write("a.exe", "clean");
    tree.Write("one/b.com", "clean");
    tree.Write("one/two/c.EXE", "clean");
    tree.Write("one/two/readme.txt", "clean");
    scan.files = 10;
    CountFiles(scan, tree.str());
    EXPECT_EQ(scan.files, 13u);
    scan.scanning = false;
    EXPECT_EQ(Count(tree.str()), 0u);
    EXPECT_TRUE(window.Calls().empty());
}

TEST_F(WalkTest, ClearedFlagListsNothingAndLeavesTheCounters) {
    tree.Write("a.exe", "clean");
    tree.Write("one/b.com", "clean");
    scan.scanning = false;
    ScanFolder(scan, tree.str());
    EXPECT_TRUE(window.Calls().empty());
    EXPECT_EQ(scan.files, 0u);
}

// The flag cleared inside F/S after s1: nothing more is listed, neither in S, nor in the
// folder T that F lists later, nor at F's own next candidate.
TEST_F(WalkTest, StopEndsTheWholeWalk) {
    const auto top = MakeInOrder(tree.path(), {{"S", "", true}, {"T", "", true}, {"f", ".exe"}});
    ASSERT_EQ(top.size(), 3u);
    const auto inS = MakeInOrder(tree.path() / top[0], {{"s1_", ".exe"}, {"s2_", ".exe"}});
    ASSERT_EQ(inS.size(), 2u);
    tree.Write(top[1] + "/t1.exe", "clean");
    const std::string first = Path(top[0] + "/" + inS[0]);
    window.OnCall([&](const std::string& call) {
        if (call == "row 0 " + first + " OK") {
            scan.scanning = false;
        }
    });
    int opened = 0;
    platform::SetFileFaultForTesting([&](platform::FileOp op) {
        // Folders are opened by the walking thread alone; helpers come here for their files.
        if (op == platform::FileOp::OpenFolder && !scan.scanning) {
            ++opened;
        }
        return 0;
    });
    ScanFolder(scan, tree.str());
    EXPECT_EQ(RowLines(window), std::vector<std::string>{"0 " + first + " OK"});
    EXPECT_EQ(scan.files, 1u);
    EXPECT_EQ(opened, 0) << "folders opened after the stop";
}

// A tree with many folders and no candidate: both passes end at the entry after the stop, so
// no later folder is opened, however much of the tree is left. Threads that share a counting
// pass each read the flag before their next open: after the stop each opens at most the folder
// it had already decided on.
TEST_F(WalkTest, StopWithoutCandidatesEndsBothPassesAtTheNextEntry) {
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 10; ++j) {
            tree.Write("d" + std::to_string(i) + "/e/f" + std::to_string(j) + ".txt", "text");
        }
    }
    for (const unsigned threads : {1u, 4u}) {
        scan.scanThreads = threads;
        for (const bool counting : {true, false}) {
            SCOPED_TRACE(std::to_string(threads) +
                         (counting ? " counting pass" : " scanning pass"));
            scan.scanning = true;
            std::atomic<int> opens{0};
            std::atomic<int> opensAfterStop{0};
            platform::SetFileFaultForTesting([&](platform::FileOp op) {
                if (op == platform::FileOp::OpenFolder) {
                    opensAfterStop += scan.scanning ? 0 : 1;
                    if (++opens == 20) {
                        scan.scanning = false;
                    }
                }
                return 0;
            });
            counting ? CountFiles(scan, tree.str()) : ScanFolder(scan, tree.str());
            platform::SetFileFaultForTesting(nullptr);
            EXPECT_LT(opensAfterStop, static_cast<int>(threads));
            if (threads == 1) {
                EXPECT_EQ(opens, 20);
            }
        }
    }
    EXPECT_TRUE(window.Calls().empty());
}

TEST_F(WalkTest, ClosingStopsTheReadOfAFileAndListsNothingMore) {
    for (const char* name : {"a.exe", "b.exe", "c.exe", "sub/d.exe", "sub/e.exe"}) {
        tree.Write(name, "clean");
    }
    window.OnCall([this](const std::string& call) {
        if (call.rfind("row ", 0) == 0) {
            scan.scanning = false;
        }
    });
    ScanFolder(scan, tree.str());
    EXPECT_EQ(window.Rows().size(), 1u);
}

// A Wine prefix: its drive letters are links to the prefix's own drive and to "/".
void MakeWineHome(const TempDir& home, const std::string& root) {
    home.Write(".wine/drive_c/windows/notepad.exe", "clean");
    home.Write("games/a.com", "clean");
    fs::create_directories(home.path() / ".wine/dosdevices");
    fs::create_directory_symlink("../drive_c", home.path() / ".wine/dosdevices/c:");
    fs::create_directory_symlink(root, home.path() / ".wine/dosdevices/z:");
    fs::create_directory_symlink("..", home.path() / ".wine/dosdevices/up");
    fs::create_symlink("games/a.com", home.path() / "link.exe");
    fs::create_symlink("nowhere", home.path() / "dangling.exe");
}

TEST_F(WalkTest, LinksBelowTheFolderAreNeitherEnteredNorListed) {
    MakeWineHome(tree, "/");
    const std::vector<std::string> expected = {Path(".wine/drive_c/windows/notepad.exe"),
                                               Path("games/a.com")};
    ScanFolder(scan, tree.str());
    EXPECT_EQ(SortedPaths(window), expected);
    EXPECT_EQ(Count(tree.str()), 2u);
}

// Folders whose name matches an excluded pattern are neither entered nor counted, at any depth;
// the chosen folder is walked whatever its name.
TEST_F(WalkTest, ExcludedFoldersAreNeitherEnteredNorCounted) {
    tree.Write("a.exe", "clean");
    tree.Write(".snapshot/b.exe", "clean");
    tree.Write("@eaDir/c.exe", "clean");
    tree.Write("sub/#snapshot/d.exe", "clean");
    tree.Write("sub/e.exe", "clean");
    tree.Write("snapshot.exe", "clean");  // a file: patterns name folders only
    tree.Write("my.snapshot/f.exe", "clean");
    scan.excludedFolders = {".snapshot", "@eaDir", "#snap*"};
    ScanFolder(scan, tree.str());
    EXPECT_EQ(SortedPaths(window),
              (std::vector<std::string>{Path("a.exe"), Path("my.snapshot/f.exe"),
                                        Path("snapshot.exe"), Path("sub/e.exe")}));
    EXPECT_EQ(Count(tree.str()), 4u);
    EXPECT_EQ(ScanRows(Path(".snapshot")),
              std::vector<std::string>{"0 " + Path(".snapshot/b.exe") + " OK"});
}

// With links followed, each real folder is entered once: "c:" and "drive_c" list their file
// once between them, and "/" (here a stand-in holding a link back to the home) ends there.
TEST_F(WalkTest, FollowedLinksEnterEveryFolderOnce) {
    TempDir root;
    root.Write("usr/tool.exe", "clean");
    fs::create_directory_symlink(tree.path(), root.path() / "home");
    MakeWineHome(tree, root.str());
    scan.followLinks = true;
    ScanFolder(scan, tree.str());
    std::vector<std::string> names;
    for (const std::string& path : SortedPaths(window)) {
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.com", "dangling.exe", "link.exe", "notepad.exe",
                                               "tool.exe"}));
    EXPECT_EQ(Count(tree.str()), 5u);
}

// Each level holds two links to the next: 2^24 paths, 25 folders.
TEST_F(WalkTest, LinkBombIsWalkedOnceWithFollowedLinks) {
    constexpr int kLevels = 24;
    for (int level = 0; level < kLevels; ++level) {
        const fs::path here = tree.path() / ("L" + std::to_string(level));
        fs::create_directories(here);
        for (const char* link : {"a", "b"}) {
            fs::create_directory_symlink("../L" + std::to_string(level + 1), here / link);
        }
    }
    tree.Write("L" + std::to_string(kLevels) + "/x.exe", "clean");
    scan.followLinks = true;
    int opens = 0;
    platform::SetFileFaultForTesting([&](platform::FileOp op) {
        if (op == platform::FileOp::OpenFolder) {
            ++opens;
        }
        return 0;
    });
    ScanFolder(scan, Path("L0"));
    EXPECT_EQ(window.Rows().size(), 1u);
    EXPECT_LE(opens, 2 * (kLevels + 1));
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
    scan.followLinks = true;
    ScanFolder(scan, tree.str());
    const std::vector<std::string> paths = SortedPaths(window);
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 2),
              (std::vector<std::string>{Path("a/b/x.exe"), Path("a/x.exe")}));
    // "c" is entered once, through the link or by its own name, whichever the walk meets first.
    EXPECT_TRUE(paths[2] == Path("a/sibling/c.exe") || paths[2] == Path("c/c.exe")) << paths[2];
    EXPECT_EQ(paths[3], Path("x.exe"));
    EXPECT_EQ(Count(tree.str()), 4u);
}

TEST_F(WalkTest, LinkGivenAsTheFolderIsWalkedUnderItsOwnPath) {
    TempDir real;
    real.Write("in/a.exe", "clean");
    Link(real.str(), tree.path() / "alias");
    Link("..", real.path() / "in/back");
    for (const bool follow : {false, true}) {
        scan.followLinks = follow;
        EXPECT_EQ(ScanRows(Path("alias")),
                  std::vector<std::string>{"0 " + Path("alias/in/a.exe") + " OK"});
    }
}

TEST_F(WalkTest, CountersGoOnPastSixteenBitsAndRowsAreAppended) {
    tree.Write("one/v.com", Infection(0));
    tree.Write("two/clean.exe", "clean");
    scan.files = 65535;
    scan.walked = 65535;
    scan.infected = 65535;
    ScanFolder(scan, Path("one"));
    const std::vector<std::string> expected = {
        "pos 65535",
        "row 65535 " + Path("one/v.com") + " " + g_virusNames[0],
        "int 1005 65536",
        "int 1004 65536",
    };
    EXPECT_EQ(window.Calls(), expected);
    ScanFolder(scan, Path("two"));
    EXPECT_EQ(RowLines(window).back(), "65536 " + Path("two/clean.exe") + " OK");
    EXPECT_EQ(window.Label(IDC_CHECKED), "65537");
}

// An archive counts as one step of the progress bar, unopened. Its program members are rows at
// its place and position, counted as checked; what in it could not be checked is a row that
// counts nowhere; and without archives the walk passes it by.
TEST_F(WalkTest, ArchiveMembersAreRowsAtTheArchivesPlace) {
    const std::string infection = Infection(0);
    tree.Write("a/GAMES.ZIP",
               testing_support::WithStoredZip(
                   {}, {{"GAME.COM", {infection.begin(), infection.end()}}, {"X.EXE", {'x'}}}));
    tree.Write("b/BROKEN.ZIP", "no archive");
    EXPECT_EQ(Count(Path("a")), 1u);
    scan.files = 0;
    ScanFolder(scan, Path("a"));
    ScanFolder(scan, Path("b"));
    const std::string games = Path("a/GAMES.ZIP");
    const std::vector<std::string> expected = {
        "pos 0",      "row 0 " + games + "//GAME.COM " + g_virusNames[0],
        "int 1005 1", "int 1004 1",
        "pos 0",      "row 1 " + games + "//X.EXE OK",
        "int 1004 2", "folder 2 " + Path("b/BROKEN.ZIP") + " " + kStatusAccessError,
    };
    EXPECT_EQ(window.Calls(), expected);
    EXPECT_EQ(scan.walked, 2u);
    EXPECT_EQ(window.Rows()[2]->result.why.reason, NotCheckedReason::Damaged);
    scan.archives = false;
    EXPECT_EQ(Count(Path("a")), 0u);
    EXPECT_TRUE(ScanRows(Path("a")).empty());
}

// A program or an archive met when the process has no descriptor left is opened once the walk
// has given back the handle of a folder between the chosen one and its own. On the walking
// thread, which opens every file with one thread; with helpers, the walk may be over by then
// (DeepTreeTest runs them short of descriptors).
TEST_F(WalkTest, CandidateIsOpenedAfterTheWalkFreesAFolderWhenDescriptorsRunOut) {
    const std::string infection = Infection(0);
    scan.scanThreads = 1;
    tree.Write("a/b/c/GAME.COM", infection);
    tree.Write("c/d/e/GAMES.ZIP", testing_support::WithStoredZip(
                                      {}, {{"GAME.COM", {infection.begin(), infection.end()}}}));
    for (const auto& [folder, row] : {std::pair{"a", "a/b/c/GAME.COM"}, {"c", "c/d/e/GAMES.ZIP"}}) {
        SCOPED_TRACE(row);
        int opens = 0;
        platform::SetFileFaultForTesting([&](platform::FileOp op) {
            return op == platform::FileOp::OpenRead && ++opens == 1 ? EMFILE : 0;
        });
        EXPECT_EQ(ScanRows(Path(folder)),
                  std::vector<std::string>{"0 " + Path(row) + " " + g_virusNames[0]});
        EXPECT_EQ(opens, 2);
    }
}

// A large archive moves the bar within its own step as it is read, in order with its rows,
// so that a window does not stand still over it.
TEST_F(WalkTest, LargeArchiveMovesTheProgressWithinItsStep) {
    const std::string infection = Infection(0);
    std::vector<std::uint8_t> game((3 << 20) + infection.size(), 'x');
    std::copy(infection.begin(), infection.end(), game.end() - std::ssize(infection));
    tree.Write("z/GAMES.ZIP", testing_support::WithStoredZip({}, {{"GAME.COM", game}}));
    // Read in place by the walking thread, as every archive is on one processor; helper threads
    // read archives of up to 64 MiB whole, and a bar would not stand still long over one.
    scan.scanThreads = 1;
    scan.files = 0;
    scan.walked = 7;
    ScanFolder(scan, Path("z"));
    const std::vector<std::string> calls = window.Calls();
    const auto row = std::find(calls.begin(), calls.end(),
                               "row 0 " + Path("z/GAMES.ZIP") + "//GAME.COM " + g_virusNames[0]);
    ASSERT_NE(row, calls.end());
    std::vector<int> parts;
    for (auto call = calls.begin(); call != row; ++call) {
        int part = 0;
        if (std::sscanf(call->c_str(), "part 7 %d", &part) == 1) {
            parts.push_back(part);
        }
    }
    ASSERT_GE(parts.size(), 20u);  // a 3 MiB file is read in blocks of 64 KiB
    EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end(), std::less_equal<>()))
        << testing::PrintToString(parts);
    EXPECT_GT(parts.front(), 0);
    EXPECT_LT(parts.back(), static_cast<int>(kFileProgressParts));
    EXPECT_EQ(std::count_if(row, calls.end(),
                            [](const std::string& call) { return call.starts_with("part"); }),
              0);
}

TEST_F(WalkTest, MissingFolderContributesNothing) {
    ScanFolder(scan, Path("missing"));
    EXPECT_EQ(Count(Path("missing")), 0u);
    EXPECT_TRUE(window.Calls().empty());
}

// Whatever keeps a subfolder from being listed, it gets a row of its own in its place, which
// counts neither as checked nor in the progress, and which a double click leaves alone.
TEST_F(WalkTest, UnlistableSubfolderGetsAFolderRowAndTheWalkGoesOn) {
    const auto names = MakeInOrder(tree.path(), {{"a", ".exe"}, {"sub", "", true}, {"z", ".exe"}});
    ASSERT_EQ(names.size(), 3u);
    tree.Write(names[1] + "/x.exe", "clean");
    for (const int error : {EACCES, EIO, EMFILE, ENOENT}) {
        SCOPED_TRACE(std::strerror(error));
        RecordingWindow own;
        scan.report = &own;
        scan.window = &own;
        scan.files = 0;
        scan.uncountedRows = 0;
        scan.walked = 0;
        // With files in flight, a folder short of a descriptor is tried again once they have
        // given theirs back: only a lone walk has nothing to give.
        scan.scanThreads = error == EMFILE ? 1 : 0;
        int opens = 0;
        // The first open is the chosen folder's, the second the subfolder's.
        platform::SetFileFaultForTesting([&](platform::FileOp op) {
            return op == platform::FileOp::OpenFolder && ++opens == 2 ? error : 0;
        });
        ScanFolder(scan, tree.str());
        const std::vector<std::string> expected = {
            "pos 0",      "row 0 " + Path(names[0]) + " OK",
            "int 1004 1", "folder 1 " + Path(names[1]) + " " + kAccessError,
            "pos 1",      "row 2 " + Path(names[2]) + " OK",
            "int 1004 2",
        };
        EXPECT_EQ(own.Calls(), expected);
        EXPECT_EQ(scan.files, 2u);
        opens = 0;
        EXPECT_EQ(Count(tree.str()), 2u);

        own.MarkRow(1);
        OnDblclkResults(scan);
        EXPECT_EQ(own.Calls().size(), expected.size()) << own.Calls().back();
        EXPECT_EQ(StatusOf(*own.Rows()[1]), kAccessError);
    }
}

// Runs `walk` in a child process and returns what it reports, or nullopt when the child could
// not set itself up as asked (exit status 77: the test is then skipped).
std::optional<std::string> InChild(const std::function<std::string()>& walk) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe";
        return std::string();
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const std::string report = walk();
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
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return report;
}

// The count, then "index path status" of every row.
std::string WalkReport(const std::string& folder, bool oneFileSystem = false,
                       unsigned threads = 0) {
    RecordingWindow window;
    ScanRun scan(&window);
    scan.scanning = true;
    scan.oneFileSystem = oneFileSystem;
    scan.scanThreads = threads;
    CountFiles(scan, folder);
    std::string report = std::to_string(scan.files) + "\n";
    scan.files = 0;
    scan.uncountedRows = 0;
    scan.walked = 0;
    ScanFolder(scan, folder);
    for (const std::string& line : RowLines(window)) {
        report += line + "\n";
    }
    return report;
}

// Modes stop no one but a process without root's rights: the walk runs in a child that gives
// them up.
TEST(UnlistableSubfolderTest, ForWantOfRightsGetsAFolderRow) {
    TempDir tree;
    const auto names = MakeInOrder(tree.path(), {{"locked", "", true}, {"z", ".exe"}});
    ASSERT_EQ(names.size(), 2u);
    tree.Write(names[0] + "/x.exe", "clean");
    fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::permissions(tree.path() / names[0], fs::perms::none);
    const auto report = InChild([&] {
        if ((geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) ||
            access(tree.str().c_str(), X_OK) != 0) {
            _exit(77);
        }
        return WalkReport(tree.str());
    });
    fs::permissions(tree.path() / names[0], fs::perms::owner_all);
    if (!report) {
        GTEST_SKIP() << "cannot give up root's rights here, or nobody (uid 65534) cannot reach "
                     << tree.str() << " (see TMPDIR)";
    }
    EXPECT_EQ(*report, "1\n0 " + tree.str() + "/" + names[0] + " " + kAccessError + "\n1 " +
                           tree.str() + "/" + names[1] + " OK\n");
}

// Nests the flat folders top/L0 .. top/L<n-1> into top/L0/d/d/..., each holding f<i>.exe, and
// takes them apart again on destruction (a tree this deep is beyond the usual removal). The
// deepest file holds a virus when `bottomVirus` is a virus index.
class DeepTree {
  public:
    DeepTree(const TempDir& top, int depth, std::optional<int> bottomVirus = std::nullopt)
        : top_(top), depth_(depth), bottomVirus_(bottomVirus) {
        for (int i = 0; i < depth; ++i) {
            top.Write(Flat(i) + "/f" + std::to_string(i) + ".exe",
                      i + 1 == depth && bottomVirus ? Infection(*bottomVirus) : "clean");
        }
        for (int i = depth - 2; i >= 0; --i) {
            fs::rename(top.path() / Flat(i + 1), top.path() / Flat(i) / "d");
        }
    }
    ~DeepTree() {
        int at = open((top_.path() / Flat(0)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 1; i < depth_ && at >= 0; ++i) {
            const int next = openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int top = open(top_.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            EXPECT_EQ(renameat(at, "d", top, Flat(i).c_str()), 0);
            close(top);
            close(at);
            at = next;
        }
        close(at);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    std::string Root() const { return top_.str() + "/" + Flat(0); }

    // The rows a walk must give, in walk order: at each level its file and its subfolder's
    // rows, in the order that level lists the two.
    std::vector<std::string> ExpectedRows() const {
        std::vector<bool> fileFirst;
        int at = open(Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth_; ++i) {
            DIR* dir = fdopendir(dup(at));
            bool first = true;
            for (const dirent* e; (e = readdir(dir)) != nullptr;) {
                if (std::string_view(e->d_name) == "d") {
                    first = false;
                    break;
                }
                if (e->d_name[0] == 'f') {
                    break;
                }
            }
            closedir(dir);
            fileFirst.push_back(first);
            const int next = i + 1 < depth_ ? openat(at, "d", O_RDONLY | O_DIRECTORY) : -1;
            close(at);
            at = next;
        }
        std::vector<std::string> rows;
        std::vector<std::string> after;  // files listed after their level's subfolder
        std::string path = Root();
        for (int i = 0; i < depth_; ++i) {
            const std::string file = path + "/f" + std::to_string(i) + ".exe";
            (fileFirst[static_cast<std::size_t>(i)] ? rows : after).push_back(file);
            path += "/d";
        }
        rows.insert(rows.end(), after.rbegin(), after.rend());
        const std::string bottom =
            path.substr(0, path.size() - 2) + "/f" + std::to_string(depth_ - 1) + ".exe";
        std::vector<std::string> lines;
        for (const std::string& row : rows) {
            const bool infected = row == bottom && bottomVirus_;
            lines.push_back(std::to_string(lines.size()) + " " + row + " " +
                            (infected ? g_signatures[*bottomVirus_].pszName : "OK"));
        }
        return lines;
    }

  private:
    static std::string Flat(int i) { return "L" + std::to_string(i); }
    const TempDir& top_;
    const int depth_;
    const std::optional<int> bottomVirus_;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// 5,000 levels, paths far beyond PATH_MAX, at the common limit of 1,024 open files.
TEST(DeepTreeTest, IsWalkedToTheBottomInOrderUnderTheCommonOpenFileLimit) {
    TempDir top;
    constexpr int kDepth = 5000;
    const DeepTree deep(top, kDepth);
    const std::vector<std::string> expected = deep.ExpectedRows();
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kDepth));
    const auto report = InChild([&] {
        const rlimit limit{1024, 1024};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            _exit(77);
        }
        return WalkReport(deep.Root());
    });
    ASSERT_TRUE(report);
    EXPECT_TRUE(*report == std::to_string(kDepth) + "\n" + Joined(expected))
        << report->substr(0, 300);
}

// Limits on open files below what the walk would otherwise hold open, and a process that has
// used up nearly all of its descriptors itself: every file down to the bottom is scanned, the
// virus there found, and no row is an access error.
TEST(DeepTreeTest, IsScannedToTheBottomUnderTightOpenFileLimits) {
    TempDir top;
    constexpr int kDepth = 100;
    const DeepTree deep(top, kDepth, 3);
    const std::string expected = std::to_string(kDepth) + "\n" + Joined(deep.ExpectedRows());
    const struct {
        const char* what;
        rlim_t limit;
        int leftFree;  // descriptors left free below the limit when the walk starts, when > 0
    } cases[] = {
        {"limit 20", 20, 0},
        {"limit 68", 68, 0},
        {"four left under 1024", 1024, 4},
        {"three left under 68", 68, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto report = InChild([&] {
            const rlimit limit{c.limit, c.limit};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                _exit(77);
            }
            if (c.leftFree > 0) {
                // UndefinedBehaviorSanitizer checks a virtual call's object through a pipe the
                // first time it meets its type, and with no descriptor left takes the report for
                // a broken object: a walk while descriptors are plenty lets it meet them first.
                WalkReport(deep.Root());
                // Held by something other than the walk, which therefore meets EMFILE with
                // its own folders far below its bound.
                std::vector<int> dummies;
                for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
                    dummies.push_back(fd);
                }
                for (int i = 0; i < c.leftFree; ++i) {
                    close(dummies.back());
                    dummies.pop_back();
                }
            }
            return WalkReport(deep.Root());
        });
        ASSERT_TRUE(report);
        EXPECT_TRUE(*report == expected) << report->substr(0, 2000);
    }
}

// Many threads under a limit on open files that leaves room for only a few files in flight:
// each queued file holds its folder's descriptor, and the scan still reports every file, as one
// thread does.
TEST(WideTreeTest, IsScannedWholeOnManyThreadsUnderTightOpenFileLimits) {
    TempDir top;
    const std::string infection = Infection(4);
    for (int i = 0; i < 60; ++i) {
        const std::string folder = "d" + std::to_string(i) + "/";
        top.Write(folder + "p.exe", i % 7 == 3 ? infection : "clean");
        top.Write(folder + "GAMES.ZIP",
                  testing_support::WithStoredZip(
                      {}, {{"GAME.COM", {infection.begin(), infection.end()}}}));
    }
    const std::string alone = WalkReport(top.str(), false, 1);
    ASSERT_EQ(alone.substr(0, alone.find('\n')), "120");
    for (const rlim_t limit : {rlim_t{10}, rlim_t{12}, rlim_t{16}, rlim_t{24}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const auto report = InChild([&] {
            const rlimit tight{limit, limit};
            if (setrlimit(RLIMIT_NOFILE, &tight) != 0) {
                _exit(77);
            }
            return WalkReport(top.str(), false, 8);
        });
        ASSERT_TRUE(report);
        EXPECT_EQ(*report, alone);
    }
}

// Every level reached through a link: coming back up, a level is found again from the top.
TEST(DeepTreeTest, LevelsReachedThroughLinksAreFoundAgainOnTheWayUp) {
    TempDir top;
    constexpr int kDepth = 3 * static_cast<int>(FolderStack::kMaxOpen);
    std::vector<std::string> expected;
    std::string path = top.str() + "/L0";
    for (int i = 0; i < kDepth; ++i) {
        top.Write("L" + std::to_string(i) + "/f" + std::to_string(i) + ".exe", "clean");
        if (i + 1 < kDepth) {
            fs::create_directory_symlink("../L" + std::to_string(i + 1),
                                         top.path() / ("L" + std::to_string(i)) / "d");
        }
    }
    RecordingWindow window;
    ScanRun scan(&window);
    scan.scanning = true;
    scan.followLinks = true;
    ScanFolder(scan, top.str() + "/L0");
    std::vector<std::string> paths = SortedPaths(window);
    std::vector<std::string> want;
    for (int i = 0; i < kDepth; ++i) {
        want.push_back(path + "/f" + std::to_string(i) + ".exe");
        path += "/d";
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(paths, want);
    for (const RowRef& row : window.Rows()) {
        EXPECT_EQ(StatusOf(*row), "OK") << row->path;
    }
}

// Pseudo file systems mounted below the chosen folder are not entered (a private mount
// namespace in a child keeps the mounts from anyone else); a tmpfs is.
TEST(PseudoFileSystemTest, IsNotEnteredFromAnotherFileSystem) {
    TempDir tree;
    tree.Write("a.exe", "clean");
    for (const char* folder : {"proc", "sys", "dev", "pts", "tmp"}) {
        fs::create_directories(tree.path() / folder);
    }
    const auto report = InChild([&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            _exit(77);
        }
        const struct {
            const char* type;
            const char* folder;
        } mounts[] = {{"proc", "proc"},
                      {"sysfs", "sys"},
                      {"devtmpfs", "dev"},
                      {"devpts", "pts"},
                      {"tmpfs", "tmp"}};
        for (const auto& m : mounts) {
            if (mount(m.type, (tree.str() + "/" + m.folder).c_str(), m.type, 0, nullptr) != 0) {
                _exit(77);
            }
        }
        std::ofstream(tree.str() + "/tmp/b.exe") << "clean";
        return WalkReport(tree.str());
    });
    if (!report) {
        GTEST_SKIP() << "cannot mount file systems here";
    }
    const auto names = InListingOrder(tree.path(), {"a.exe", "tmp"});
    std::string expected = "2\n";
    for (const std::string& name : names) {
        const std::string row = name == "tmp" ? "tmp/b.exe" : name;
        expected += std::to_string(&name - names.data()) + " " + tree.str() + "/" + row + " OK\n";
    }
    EXPECT_EQ(*report, expected);
}

// A walk kept to one file system enters no folder mounted below the chosen one, in either pass,
// and walks the mounted folder itself when it is the chosen one.
TEST(OneFileSystemTest, EntersNoFolderOfAnotherFileSystem) {
    TempDir tree;
    tree.Write("a.exe", "clean");
    fs::create_directories(tree.path() / "share");
    const auto reports = InChild([&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", (tree.str() + "/share").c_str(), "tmpfs", 0, nullptr) != 0) {
            _exit(77);
        }
        std::ofstream(tree.str() + "/share/b.exe") << "clean";
        return WalkReport(tree.str(), true) + "|" + WalkReport(tree.str() + "/share", true) + "|" +
               WalkReport(tree.str(), false);
    });
    if (!reports) {
        GTEST_SKIP() << "cannot mount file systems here";
    }
    const std::string share = "1\n0 " + tree.str() + "/share/b.exe OK\n";
    EXPECT_EQ(reports->substr(0, reports->rfind('|')),
              "1\n0 " + tree.str() + "/a.exe OK\n|" + share);
    EXPECT_EQ(reports->substr(reports->rfind('|') + 1).substr(0, 2), "2\n") << *reports;
}

// A tree that threads sharing a counting pass must count as one thread does: folders wide and
// deep (a chain far deeper than a walk holds open), candidates among other files, excluded
// folders at every depth, links to siblings, back up the walk path and out to a stand-in for "/"
// that links back, and dangling links named as programs.
void MakeCountingTree(const TempDir& tree, const TempDir& root) {
    for (int i = 0; i < 40; ++i) {
        const std::string top = "t" + std::to_string(i);
        for (int j = 0; j < i % 5; ++j) {
            const std::string inner = top + "/m" + std::to_string(j);
            tree.Write(inner + "/p" + std::to_string(j) + ".exe", "clean");
            tree.Write(inner + "/readme.txt", "text");
            tree.Write(inner + "/deeper/q.COM", "clean");
            if (j == 2) {
                tree.Write(inner + "/.snapshot/hidden.exe", "clean");
            }
        }
        tree.Write(top + "/x" + std::to_string(i) + ".exe", "clean");
        if (i % 7 == 0) {
            Link("../t" + std::to_string(i + 1), tree.path() / top / "sibling");
            Link("..", tree.path() / top / "up");
            fs::create_symlink("missing", tree.path() / top / "gone.exe");
        }
    }
    tree.Write(".snapshot/y.exe", "clean");
    std::string chain = "chain";
    for (int level = 0; level < 3 * static_cast<int>(FolderStack::kMaxOpen); ++level) {
        tree.Write(chain + "/c.exe", "clean");
        chain += "/d";
    }
    root.Write("usr/tool.exe", "clean");
    Link(tree.str(), root.path() / "home");
    Link(root.str(), tree.path() / "t3" / "root");
}

TEST(CountingPassTest, ThreadsSharingTheWalkCountWhatOneThreadCounts) {
    TempDir tree;
    TempDir root;
    MakeCountingTree(tree, root);
    for (const bool follow : {false, true}) {
        for (const bool exclude : {false, true}) {
            SCOPED_TRACE(std::string(follow ? "links followed" : "links not followed") +
                         (exclude ? ", .snapshot excluded" : ""));
            const auto count = [&](unsigned threads) {
                ScanRun scan;
                scan.scanning = true;
                scan.followLinks = follow;
                if (exclude) {
                    scan.excludedFolders = {".snapshot"};
                }
                scan.scanThreads = threads;
                CountFiles(scan, tree.str());
                return scan.files;
            };
            const std::uint32_t alone = count(1);
            EXPECT_GT(alone, 200u);
            for (const unsigned threads : {2u, 3u, 8u}) {
                EXPECT_EQ(count(threads), alone) << threads << " threads";
            }
        }
    }
}

// A walk handed a folder by another goes on as that one would have: with the same paths, not
// entering a folder above it again (here one mounted again below itself, which no link shows),
// and, when links are followed, not entering what the other walk has entered.
TEST(FolderStackTest, HandedFolderIsWalkedAsTheWalkThatHandedItOn) {
    TempDir tree;
    tree.Write("a/b/f.exe", "clean");
    fs::create_directories(tree.path() / "a/b/again");
    fs::create_directories(tree.path() / "a/c/x");
    Link("a/c/x", tree.path() / "link");
    const auto report = InChild([&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(tree.str().c_str(), (tree.str() + "/a/b/again").c_str(), nullptr, MS_BIND,
                  nullptr) != 0) {
            _exit(77);
        }
        std::string seen;
        const auto enter = [&seen](FolderStack& folders, const char* name, bool link) {
            const FolderStack::Enter entered = folders.Push(name, link);
            seen += std::string(name) +
                    (entered == FolderStack::Enter::Entered ? " entered\n" : " skipped\n");
        };
        for (const bool follow : {false, true}) {
            FolderStack walk(follow, false);
            walk.Open(tree.str());
            enter(walk, "a", false);
            enter(walk, "b", false);
            FolderStack below(follow, false);
            below.Open(walk.DetachInnermost());
            seen += walk.Path() + " | " + below.Path() + " | " + below.PathOf("f.exe") + "\n";
            enter(below, "again", false);
            if (follow) {
                enter(walk, "c", false);
                FolderStack other(follow, false);
                other.Open(walk.DetachInnermost());
                enter(other, "x", false);
                walk.Pop();
                enter(walk, "link", true);
            }
        }
        return seen;
    });
    if (!report) {
        GTEST_SKIP() << "cannot mount file systems here";
    }
    const std::string paths =
        tree.str() + "/a | " + tree.str() + "/a/b | " + tree.str() + "/a/b/f.exe\n";
    EXPECT_EQ(*report, "a entered\nb entered\n" + paths + "again skipped\n" +
                           "a entered\nb entered\n" + paths + "again skipped\n" +
                           "c entered\nx entered\nlink skipped\n");
}

// The system tells of every open: a FIFO or a device named like a program gets its row without
// being opened, only the regular file is.
TEST_F(WalkTest, OnlyRegularFilesAreOpened) {
    tree.Write("regular.exe", "clean");
    ASSERT_EQ(mkfifo(Path("pipe.exe").c_str(), 0644), 0);
    const bool device = mknod(Path("null.com").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, tree.str().c_str(), IN_OPEN), 0);
    ScanFolder(scan, tree.str());
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0) {
                opened.emplace_back(event->name);
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(opened, std::vector<std::string>{"regular.exe"});
    std::vector<std::string> statuses;
    for (const RowRef& row : window.Rows()) {
        statuses.push_back(row->path.substr(row->path.rfind('/') + 1) + " " + StatusOf(*row));
    }
    std::sort(statuses.begin(), statuses.end());
    std::vector<std::string> expected = {"pipe.exe " + kAccessError, "regular.exe OK"};
    if (device) {
        expected.insert(expected.begin(), "null.com " + kAccessError);
    }
    EXPECT_EQ(statuses, expected);
}

// A file renamed over a listed one before it is opened (rsync, a sync client, an editor's safe
// save) is scanned in its place: the row has the file now under the name, and its identity.
TEST_F(WalkTest, FileReplacedByARenameAfterTheListingIsScanned) {
    const auto names = MakeInOrder(tree.path(), {{"a", ".exe"}, {"b", ".exe"}});
    ASSERT_EQ(names.size(), 2u);
    tree.Write("other.bin", Infection(1));
    struct stat replacement {};
    ASSERT_EQ(stat((tree.path() / "other.bin").c_str(), &replacement), 0);
    // One thread, so that the first row comes before the second file is opened.
    scan.scanThreads = 1;
    window.OnCall([&](const std::string& call) {
        if (call.rfind("row 0 ", 0) == 0) {
            fs::rename(tree.path() / "other.bin", tree.path() / names[1]);
        }
    });
    ScanFolder(scan, tree.str());
    EXPECT_EQ(RowLines(window), (std::vector<std::string>{"0 " + Path(names[0]) + " OK",
                                                          "1 " + Path(names[1]) + " Overwrite 1"}));
    ASSERT_EQ(window.Rows().size(), 2u);
    EXPECT_EQ(window.Rows()[1]->id, platform::FileIdOf(replacement));
}

TEST(FileFindTest, ListsEveryEntryThenEndsWithErrnoZero) {
    TempDir tree;
    tree.Write("file", "x");
    tree.Write("dir/inner", "x");
    fs::create_symlink("file", tree.path() / "link");
    platform::FileFind find;
    ASSERT_TRUE(find.FindFile(tree.str()));
    EXPECT_EQ(find.FolderId(), IdOf(tree.path()));
    std::vector<std::string> seen;
    platform::FolderEntry entry;
    while (find.FindNextFile(entry)) {
        const char type = entry.type == DT_DIR ? 'd' : entry.type == DT_LNK ? 'l' : 'f';
        seen.push_back(std::string(entry.name) + " " + type);
        if (!entry.IsDots() && entry.type != DT_LNK) {
            EXPECT_EQ(entry.ino, IdOf(tree.path() / entry.name).ino) << entry.name;
        }
    }
    EXPECT_EQ(errno, 0);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{". d", ".. d", "dir d", "file f", "link l"}));
}

TEST(FileFindTest, WhatIsNoListableFolderFailsWithItsReason) {
    TempDir tree;
    tree.Write("file", "x");
    tree.Write("dir/inner", "x");
    ASSERT_EQ(mkfifo((tree.str() + "/fifo").c_str(), 0644), 0);
    fs::create_symlink("nowhere", tree.path() / "dangling");
    fs::create_symlink("loop", tree.path() / "loop");
    fs::create_directory_symlink("dir", tree.path() / "to-dir");
    const int folder = open(tree.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const struct {
        const char* name;
        bool followLink;
        int error;
    } cases[] = {
        {"missing", true, ENOENT},  {"file", true, ENOTDIR}, {"fifo", true, ENOTDIR},
        {"dangling", true, ENOENT}, {"loop", true, ELOOP},   {"to-dir", false, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FileFind find;
        errno = 0;
        EXPECT_FALSE(find.FindFile(folder, c.name, c.followLink));
        EXPECT_EQ(errno, c.error);
        EXPECT_FALSE(find.IsOpen());
    }
    platform::FileFind find;
    EXPECT_TRUE(find.FindFile(folder, "to-dir", true));
    EXPECT_EQ(find.FolderId(), IdOf(tree.path() / "dir"));
    close(folder);
}

}  // namespace
