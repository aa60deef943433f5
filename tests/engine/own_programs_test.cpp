// The programs built here keep their signature table masked: none of them, named as a candidate
// of a scan, is found infected, not even the test program itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scan_file.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> OwnPrograms() {
    std::vector<std::string> programs = {TALMORO_SCAN_PROGRAM};
#ifdef TALMORO_WINDOW_PROGRAM
    programs.push_back(TALMORO_WINDOW_PROGRAM);
#endif
    programs.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    return programs;
}

TEST(OwnPrograms, ScanCleanUnderAProgramsName) {
    testing_support::TempDir folder;
    for (const std::string& program : OwnPrograms()) {
        const std::filesystem::path copy =
            folder.path() / (std::filesystem::path(program).filename().string() + ".exe");
        std::filesystem::copy_file(program, copy);
        EXPECT_EQ(ScanFile(copy.string()), SCAN_CLEAN) << program;
    }
}

}  // namespace
