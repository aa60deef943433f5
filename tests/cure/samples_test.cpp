/*
 * Checks that the sample builders and the demo tree program produce files the scanner recognises.
 * In-memory samples are written into the fixture's temporary folder and passed to ScanFile, whose
 * result is compared with the expected signature index or SCAN_CLEAN. The demo tree program is run
 * through the shell and judged by its exit status and by scanning what it leaves on disk.
 */
#include <fcntl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/scan_file.h"
#include "samples/dos_samples.h"
#include "samples/pe_samples.h"
#include "tests/cure/cure_fixture.h"

namespace cure_testing {
namespace {

using Samples = CureTest;

int ScanBytes(const testing_support::TempDir& dir, const Bytes& bytes) {
    return ScanFile(dir.Write("sample.bin", bytes).string());
}

TEST_F(Samples, EachHoldsItsOwnSignatureOnly) {
    const samples::MzEntry entry{1, 2, 3, 4};
    // One call yields both halves of the pair, which are scanned separately below: the infected
    // half must give 3, the OVL half must be clean.
    const samples::CompanionPair pair = samples::CompanionInfected(samples::MzProgram(600, entry));
    const struct {
        const char* name;
        Bytes bytes;
        int expected;
    } cases[] = {
        {"clean", samples::CleanProgram(5000), SCAN_CLEAN},
        {"clean MZ", samples::MzProgram(5000, entry), SCAN_CLEAN},
        {"COM", samples::InfectedCom(samples::CleanProgram(10)), 0},
        {"COM body alone", samples::InfectedCom({}, {0, 0, 0}), 0},
        {"Overwrite 1", samples::OverwrittenProgram(1), 1},
        {"Overwrite 2", samples::OverwrittenProgram(2), 2},
        {"Companion", pair.infected, 3},
        {"OVL", pair.ovl, SCAN_CLEAN},
        {"MZ", samples::InfectedMz(samples::MzProgram(600, entry), entry), 4},
        {"PE, 4 sections", samples::InfectedPe().bytes, 5},
        {"PE, 1 section", samples::InfectedPe({.sections = 1}).bytes, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanBytes(tree, c.bytes), c.expected) << c.name;
    }
}

TEST_F(Samples, DemoTreeHoldsEverySignatureACleanFileAndASubfolder) {
    const std::string folder = tree.str() + "/new/demo";
    // The single quotes keep the shell from splitting the path at spaces.
    const std::string command = std::string(TALMORO_DEMO_TREE) + " '" + folder + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::map<int, int> found;
    bool inSubfolder = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = name.substr(name.size() - 4);
        if (!entry.is_regular_file() ||
            (ext != ".exe" && ext != ".com" && ext != ".EXE" && ext != ".COM")) {
            continue;
        }
        ++found[ScanFile(entry.path().string())];
        // True once a program lies deeper than the top folder: folder/sub/A.COM has the parent
        // folder/sub, which differs from folder.
        inSubfolder = inSubfolder || entry.path().parent_path() != folder;
    }
    // A result that never occurred is inserted as 0 by operator[], so its check fails and prints
    // the missing number.
    for (int result = SCAN_CLEAN; result <= 5; ++result) {
        EXPECT_GE(found[result], 1) << result;
    }
    EXPECT_EQ(found[SCAN_ACCESS_ERROR], 0);
    EXPECT_TRUE(inSubfolder);
    EXPECT_TRUE(std::filesystem::exists(folder + "/PROG.OVL"));
}

TEST_F(Samples, DemoTreeFailsClearlyWhereItCannotWrite) {
    const std::string file = Write("plain.txt", {1});
    // A path below a regular file cannot be created even by root, so this does not depend on
    // permissions.
    const std::string command = std::string(TALMORO_DEMO_TREE) + " '" + file + "/demo' 2>/dev/null";
    const int status = std::system(command.c_str());
    // WEXITSTATUS means something only after a normal exit, hence the assertion first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const int usage = std::system((std::string(TALMORO_DEMO_TREE) + " 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(usage), 2);
}

}  // namespace
}  // namespace cure_testing
