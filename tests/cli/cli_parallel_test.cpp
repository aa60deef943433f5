// talmoro-scan on every processor prints, byte for byte, what it prints on one.
#include <sched.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/scanner_process.h"
#include "tests/support/disk_image.h"
#include "tests/support/stored_zip.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WithStoredZip;
using namespace cli_testing;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Programs clean and infected, archives, floppy images, unreadable candidates (a FIFO, a dangling
// link) and, for a run without root's rights, a file and a folder that it may not read; more files
// than a scan keeps in flight.
void MakeTree(const TempDir& tree) {
    const testing_support::ImageBytes floppy = testing_support::BuildFat(
        {{"GAME/GAME.COM", Bytes(ComVirus())}, {"CLEAN.EXE", Bytes("clean")}});
    for (int f = 0; f < 12; ++f) {
        const std::string dir = "d" + std::to_string(f) + "/";
        for (int i = 0; i < 20; ++i) {
            const std::string name = dir + "p" + std::to_string(i);
            switch ((f + i) % 6) {
                case 0:
                    tree.Write(name + ".com", ComVirus());
                    break;
                case 1:
                    tree.Write(name + ".zip", WithStoredZip({}, {{"A.EXE", Bytes("clean")},
                                                                 {"V.COM", Bytes(ComVirus())}}));
                    break;
                case 3:
                    tree.Write(name + ".img", floppy);
                    break;
                default:
                    tree.Write(name + ".exe", "clean " + name);
                    break;
            }
        }
    }
    EXPECT_EQ(mkfifo((tree.path() / "d0/pipe.exe").c_str(), 0644), 0);
    fs::create_symlink("missing", tree.path() / "d1/gone.exe");
    fs::permissions(tree.path() / "d2/p0.exe", fs::perms::none);
    fs::permissions(tree.path() / "d3", fs::perms::none);
    fs::permissions(tree.path(), fs::perms::all);
}

// Runs `run` with this thread, and so the scanner it starts, on one processor only.
template <typename Run>
Outcome OnOneProcessor(const Run& run) {
    cpu_set_t before;
    CPU_ZERO(&before);
    EXPECT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const Outcome outcome = run();
    EXPECT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    return outcome;
}

bool HasSeveralProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

class CliParallelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HasSeveralProcessors()) {
            GTEST_SKIP() << "one processor: every scan runs on one thread";
        }
        MakeTree(tree);
    }

    TempDir tree;
};

TEST_F(CliParallelTest, EveryOutputFormIsTheSameAsOnOneProcessor) {
    const std::vector<std::vector<std::string>> forms = {
        {}, {"-0"}, {"--json"}, {"-i"}, {"--reasons", "-L"}, {"--json", "-i", "-L"},
    };
    for (std::vector<std::string> args : forms) {
        args.insert(args.end(), {"--no-summary", tree.str()});
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome alone = OnOneProcessor([&] { return RunScanner(args); });
        ASSERT_GT(alone.out.size(), 1000u);
        const Outcome all = RunScanner(args);
        EXPECT_EQ(all.out, alone.out);
        EXPECT_EQ(all.err, alone.err);
        EXPECT_EQ(all.status, alone.status);
    }
}

// Files named one by one, on the command line and in a list (the way xargs and find hand them
// over), among them archives, images, folders, a missing path and what is never opened.
TEST_F(CliParallelTest, NamedFilesAreTheSameAsOnOneProcessor) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(tree.path())) {
        paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    paths.insert(paths.begin() + 40, tree.str() + "/missing.exe");
    paths.insert(paths.begin() + 100, tree.str() + "/d4");
    std::string list;
    for (const std::string& path : paths) {
        list += path + '\0';
    }
    std::vector<std::string> named = {"--json", "--no-summary"};
    named.insert(named.end(), paths.begin(), paths.end());
    const std::vector<std::string> listed = {"--reasons", "--files-from=-", "-0", "--no-summary"};
    for (const auto& run : {std::pair{named, Surroundings{}}, {listed, WithStdin(list)}}) {
        const std::vector<std::string>& args = run.first;
        const Surroundings& around = run.second;
        SCOPED_TRACE(args.front());
        const Outcome alone = OnOneProcessor([&] { return RunScanner(args, around); });
        ASSERT_GT(alone.out.size(), 1000u);
        const Outcome all = RunScanner(args, around);
        EXPECT_EQ(all.out, alone.out);
        EXPECT_EQ(all.err, alone.err);
        EXPECT_EQ(all.status, alone.status);
    }
}

// Without root's rights the file and folder that may not be read are access errors.
TEST_F(CliParallelTest, AccessErrorsAreTheSameAsOnOneProcessor) {
    const WithoutRootsRights nobody;
    if (!nobody.WhyNot().empty()) {
        GTEST_SKIP() << nobody.WhyNot();
    }
    const std::vector<std::string> args = {"--reasons", "--no-summary", tree.str()};
    const Outcome alone = OnOneProcessor([&] { return nobody.Run(args); });
    EXPECT_NE(alone.out.find(kAccessError), std::string::npos) << alone.out;
    EXPECT_EQ(nobody.Run(args).out, alone.out);
}

// --cure cures the rows it printed, in their order: the same on two copies of the tree.
TEST_F(CliParallelTest, CuresAreTheSameAsOnOneProcessor) {
    TempDir copy;
    MakeTree(copy);
    const Outcome alone = OnOneProcessor([&] {
        return RunScanner({"--cure", "--no-summary", tree.str()});
    });
    Outcome all = RunScanner({"--cure", "--no-summary", copy.str()});
    for (std::size_t at = 0; (at = all.out.find(copy.str(), at)) != std::string::npos;) {
        all.out.replace(at, copy.str().size(), tree.str());
    }
    EXPECT_EQ(all.out, alone.out);
    EXPECT_EQ(all.status, alone.status);
}

}  // namespace
