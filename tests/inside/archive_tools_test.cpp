#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/inside/archive_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace inside_testing;

// Formats that libarchive reads but does not write, made by the tools their users had; and a
// 7-Zip archive whose list of members is encrypted, which only 7-Zip itself writes. The tools
// are test dependencies (scripts/install-deps.sh).
struct ToolCase {
    const char* label;
    const char* archive;
    // Run in a folder that holds GAME.COM (infected) and SETUP.EXE (clean).
    const char* command;
    std::vector<Reported> expected;
};

void PrintTo(const ToolCase& tool, std::ostream* out) {
    *out << tool.label;
}

const std::vector<Reported> kBothPrograms = {
    {{"GAME.COM"}, 3, NotCheckedReason::None},
    {{"SETUP.EXE"}, SCAN_CLEAN, NotCheckedReason::None},
};

class ToolMadeArchiveTest : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolMadeArchiveTest, IsReadLikeAnyOther) {
    const ToolCase& tool = GetParam();
    const testing_support::TempDir dir;
    dir.Write("GAME.COM", Program(3000, 3, 1000));
    dir.Write("SETUP.EXE", Program(2000));
    const std::string command = "cd '" + dir.str() + "' && " + tool.command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << tool.command << ": is the tool installed (scripts/install-deps.sh)?";
    const Bytes archive = testing_support::ReadBytes(dir.path() / tool.archive);
    EXPECT_EQ(ScanBytes(archive, {}, tool.archive), tool.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolMadeArchiveTest,
    testing::Values(
        ToolCase{"lha", "GAMES.LZH", "lha aq GAMES.LZH GAME.COM SETUP.EXE", kBothPrograms},
        ToolCase{"cab", "GAMES.CAB", "gcab -c GAMES.CAB GAME.COM SETUP.EXE", kBothPrograms},
        ToolCase{"7z", "GAMES.7Z", "7z a GAMES.7Z GAME.COM SETUP.EXE", kBothPrograms},
        ToolCase{"7z_encrypted_list",
                 "GAMES.7Z",
                 "7z a -psecret -mhe=on GAMES.7Z GAME.COM SETUP.EXE",
                 {Unchecked({}, NotCheckedReason::Encrypted)}}),
    [](const testing::TestParamInfo<ToolCase>& tried) { return std::string(tried.param.label); });

}  // namespace
