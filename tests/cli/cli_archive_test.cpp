// Archives as talmoro-scan opens them: rows for their program members, counters, exit status,
// what could not be checked, and the cure that leaves an archive alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/program_texts.h"
#include "tests/cli/scanner_process.h"
#include "tests/support/stored_zip.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WithStoredZip;
using testing_support::ZipMember;
using namespace cli_testing;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A ZIP with an infected program in a folder, a clean one, and a text file that holds the
// virus's bytes (no program: no row), and the same inside another ZIP.
struct Collection {
    TempDir tree;
    std::string games;
    std::string cd;

    Collection() {
        const std::vector<std::uint8_t> zip =
            WithStoredZip({}, {{"README.TXT", Bytes(ComVirus())},
                               {"GAME/GAME.COM", Bytes(ComVirus())},
                               {"CLEAN.EXE", Bytes("clean")}});
        games = tree.Write("GAMES.ZIP", zip).string();
        cd = tree.Write("cd/CD1.ZIP", WithStoredZip({}, {{"DISKS/GAMES.ZIP", zip}})).string();
    }
};

TEST(CliArchiveTest, EveryProgramMemberIsARowAtItsArchivesPlace) {
    const Collection c;
    const Outcome outcome = RunScanner({c.games, c.cd});
    EXPECT_EQ(outcome.out, c.games + "//GAME/GAME.COM\tCOM virus\n" + c.games +
                               "//CLEAN.EXE\tOK\n" + c.cd +
                               "//DISKS/GAMES.ZIP//GAME/GAME.COM\tCOM virus\n" + c.cd +
                               "//DISKS/GAMES.ZIP//CLEAN.EXE\tOK\n" + Counters(4, 2));
    EXPECT_EQ(outcome.status, 1);
    // In the walk of a folder too, and a tree without programs but with an archive finds them.
    EXPECT_EQ(RunScanner({"-i", "--no-summary", c.tree.str() + "/cd"}).out,
              c.cd + "//DISKS/GAMES.ZIP//GAME/GAME.COM\tCOM virus\n");
}

TEST(CliArchiveTest, NoArchivesScansAsBefore) {
    const Collection c;
    // The walk passes archives by; a file named on the command line is scanned whatever its
    // name, here as the bytes it holds.
    EXPECT_EQ(RunScanner({"--no-archives", c.tree.str() + "/cd"}).out, Counters(0, 0));
    EXPECT_EQ(RunScanner({"--no-archives", c.games}).out,
              c.games + "\tCOM virus\n" + Counters(1, 1));
}

TEST(CliArchiveTest, JsonGivesTheMemberPathLevelByLevel) {
    const Collection c;
    const Outcome outcome = RunScanner({"--json", "-i", "--no-summary", c.cd});
    EXPECT_EQ(outcome.out, "{\"version\":1,\"type\":\"file\",\"path\":{\"text\":\"" + c.cd +
                               "\"},\"members\":[{\"text\":\"DISKS/GAMES.ZIP\"},{\"text\":\"GAME/"
                               "GAME.COM\"}],\"status\":\"infected\",\"virus\":\"COM virus\"}\n");
}

// Not checked is never silent: a row with its reason, no count as checked, exit 2.
TEST(CliArchiveTest, WhatCannotBeCheckedIsARowWithItsReason) {
    const Collection c;
    const std::string broken = c.tree.Write("BROKEN.ZIP", "not an archive").string();
    const Outcome outcome = RunScanner({"--reasons", broken});
    EXPECT_EQ(outcome.out, broken + "\t" + kAccessError + "\tdamaged\n" + Counters(0, 0));
    EXPECT_EQ(outcome.status, 2);
    const Outcome json = RunScanner({"--json", "--no-summary", "--max-archive-depth=0", c.cd});
    EXPECT_EQ(json.out,
              "{\"version\":1,\"type\":\"file\",\"path\":{\"text\":\"" + c.cd +
                  "\"},\"members\":[{\"text\":\"DISKS/GAMES.ZIP\"}],\"status\":\"access_"
                  "error\",\"virus\":null,\"reason\":\"limit_reached\",\"error\":null}\n");
    EXPECT_EQ(json.status, 2);
    // The text file's bytes alone are past this limit: the rest of the archive is not checked.
    const Outcome small =
        RunScanner({"--reasons", "--no-summary", "--max-archive-bytes=10", c.games});
    EXPECT_EQ(small.out, c.games + "\t" + kAccessError + "\tlimit_reached\n");
    EXPECT_EQ(small.status, 2);
    EXPECT_EQ(RunScanner({"--max-archive-bytes=1Q", c.games}).status, 2);
}

TEST(CliArchiveTest, CureLeavesTheArchiveAloneAndSaysWhy) {
    const Collection c;
    const std::string before = Slurp(c.games);
    const Outcome outcome = RunScanner({"--cure", "-i", "--no-summary", c.games});
    EXPECT_EQ(outcome.out, c.games + "//GAME/GAME.COM\tCOM virus\n");
    EXPECT_EQ(outcome.err,
              "talmoro-scan: " + std::string(kTextMemberOfArchive) + c.games + "//GAME/GAME.COM\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(Slurp(c.games), before);
}

}  // namespace
