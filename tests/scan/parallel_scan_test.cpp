// A scan on several threads reports exactly what a scan on one does, in the same order, and a
// stop anywhere leaves a prefix of it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/signatures.h"
#include "platform/file_fault.h"
#include "scan/walk.h"
#include "tests/support/disk_image.h"
#include "tests/support/recording_window.h"
#include "tests/support/stored_zip.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RecordingWindow;
using testing_support::TempDir;
using testing_support::WithStoredZip;

std::string Infection(int virusIndex) {
    const VirusSignature& sig = g_signatures[virusIndex];
    return "MZ" + std::string(reinterpret_cast<const char*>(sig.abPattern), sig.cbPattern) + "end";
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Folders of clean and infected programs, archives and floppy images of both, files that are no
// candidates, and candidates that cannot be read (FIFOs, dangling links); some folders one level
// down, and one file large enough to be matched in parts. More files than are ever in flight at
// once.
class MixedTree {
  public:
    MixedTree() {
        const testing_support::ImageBytes floppy = testing_support::BuildFat(
            {{"GAME/GAME.COM", Bytes(Infection(1))}, {"CLEAN.EXE", Bytes("clean")}});
        for (int f = 0; f < 24; ++f) {
            const std::string dir = "d" + std::to_string(f) + (f % 3 == 0 ? "/sub/" : "/");
            for (int i = 0; i < 12; ++i) {
                const std::string name = dir + "p" + std::to_string(i);
                switch ((f * 12 + i) % 8) {
                    case 0:
                        tree_.Write(name + ".com", Infection(i % kVirusCount));
                        break;
                    case 1:
                        tree_.Write(name + ".zip",
                                    WithStoredZip({}, {{"A.EXE", Bytes("clean")},
                                                       {"B/V.COM", Bytes(Infection(f % 6))}}));
                        break;
                    case 2:
                        EXPECT_EQ(mkfifo((tree_.path() / (name + ".exe")).c_str(), 0644), 0);
                        break;
                    case 3:
                        fs::create_symlink("missing", tree_.path() / (name + ".exe"));
                        break;
                    case 4:
                        tree_.Write(name + ".txt", "text");
                        break;
                    case 5:
                        tree_.Write(name + ".img", floppy);
                        break;
                    default:
                        tree_.Write(name + ".exe", "clean " + name);
                        break;
                }
            }
        }
        tree_.Write("d5/large.exe", std::string(9 * 1024 * 1024, 'x') + Infection(3));
    }

    std::string Root() const { return tree_.str(); }

  private:
    TempDir tree_;
};

bool StartsRow(const std::string& call) {
    return call.rfind("row ", 0) == 0 || call.rfind("folder ", 0) == 0;
}

// Where a scan is stopped: as the row of this number is reported, or as the walk opens its
// folder of this number (the chosen one is 1).
struct StopPoint {
    std::size_t row = SIZE_MAX;
    int folderOpen = 0;
};

// Every call of a scanning pass over `folder` on `threads` threads, in order; links are followed
// (dangling ones are access errors), and every seventh folder cannot be opened.
std::vector<std::string> ScanCalls(const std::string& folder, unsigned threads,
                                   StopPoint stop = {}) {
    RecordingWindow window;
    ScanRun scan(&window);
    scan.scanThreads = threads;
    scan.followLinks = true;
    scan.scanning = true;
    int folderOpens = 0;
    int opensAfterStop = 0;
    platform::SetFileFaultForTesting([&](platform::FileOp op) {
        if (op != platform::FileOp::OpenFolder) {
            return 0;
        }
        opensAfterStop += scan.scanning ? 0 : 1;
        if (++folderOpens == stop.folderOpen) {
            scan.scanning = false;
        }
        return folderOpens % 7 == 4 ? EACCES : 0;
    });
    std::size_t rows = 0;
    window.OnCall([&](const std::string& call) {
        if (StartsRow(call) && rows++ == stop.row) {
            scan.scanning = false;
        }
    });
    ScanFolder(scan, folder);
    platform::SetFileFaultForTesting(nullptr);
    EXPECT_EQ(opensAfterStop, 0) << "folders opened after the stop";
    EXPECT_EQ(scan.files + scan.uncountedRows, window.Rows().size());
    return window.Calls();
}

bool IsPrefixOf(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

class ParallelScanTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetFileFaultForTesting(nullptr); }

    MixedTree tree;
};

TEST_F(ParallelScanTest, ReportsExactlyWhatOneThreadReports) {
    const std::vector<std::string> alone = ScanCalls(tree.Root(), 1);
    ASSERT_GT(std::count_if(alone.begin(), alone.end(), StartsRow), 200);
    for (const unsigned threads : {2u, 3u, 8u, 0u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(ScanCalls(tree.Root(), threads), alone);
    }
}

// A stop as each row is reported: that row is the last, and all before it came in walk order
// with the counters and progress of a scan on one thread.
TEST_F(ParallelScanTest, StopAtEveryRowLeavesAPrefixOfTheRows) {
    const std::vector<std::string> alone = ScanCalls(tree.Root(), 1);
    const auto rows =
        static_cast<std::size_t>(std::count_if(alone.begin(), alone.end(), StartsRow));
    for (std::size_t stopAt = 0; stopAt < rows; ++stopAt) {
        SCOPED_TRACE(stopAt);
        const std::vector<std::string> calls = ScanCalls(tree.Root(), 3, {.row = stopAt});
        ASSERT_TRUE(IsPrefixOf(calls, alone));
        ASSERT_EQ(static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), StartsRow)),
                  stopAt + 1);
    }
}

// A stop as the walk enters each folder, however far the helpers are: the rows are a prefix,
// and no folder is opened after it.
TEST_F(ParallelScanTest, StopAtEveryFolderLeavesAPrefixOfTheRows) {
    const std::vector<std::string> alone = ScanCalls(tree.Root(), 1);
    for (int stopAt = 1; stopAt <= 40; ++stopAt) {
        SCOPED_TRACE(stopAt);
        EXPECT_TRUE(IsPrefixOf(ScanCalls(tree.Root(), 3, {.folderOpen = stopAt}), alone));
    }
}

// The walking thread runs short of descriptors while a helper holds the last one for a file of
// its own, with no folder of the walk's left to close: it waits until the helpers have closed
// their files, and its file is scanned like every other.
TEST(ParallelScanShortOfDescriptorsTest, WalkingThreadWaitsForTheHelpersDescriptors) {
    TempDir tree;
    for (int i = 0; i < 200; ++i) {
        tree.Write("p" + std::to_string(i) + ".exe", i == 150 ? Infection(2) : "clean");
    }
    const std::vector<std::string> alone = ScanCalls(tree.str(), 1);

    RecordingWindow window;
    ScanRun scan(&window);
    scan.scanThreads = 2;
    scan.scanning = true;
    const std::thread::id walker = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool helperOpened = false;
    bool helperHolds = false;
    int walkerRanShort = 0;
    platform::SetFileFaultForTesting([&](platform::FileOp op) {
        if (op != platform::FileOp::OpenRead) {
            return 0;
        }
        std::unique_lock lock(mutex);
        if (std::this_thread::get_id() != walker) {
            if (!helperOpened) {
                helperOpened = helperHolds = true;
                changed.notify_all();
                // Held until the walking thread has run short twice: through the handle kept
                // for helpers and through the walk's own handle of the folder.
                changed.wait(lock, [&] { return walkerRanShort >= 2; });
                helperHolds = false;
            }
            return 0;
        }
        // The walking thread opens a file only once a helper holds the last descriptor.
        changed.wait(lock, [&] { return helperOpened; });
        if (helperHolds) {
            ++walkerRanShort;
            changed.notify_all();
            return EMFILE;
        }
        return 0;
    });
    ScanFolder(scan, tree.str());
    platform::SetFileFaultForTesting(nullptr);
    EXPECT_GE(walkerRanShort, 2);
    EXPECT_EQ(window.Calls(), alone);
}

}  // namespace
