// Disk images as talmoro-scan opens them in a walk: rows for the programs in their file
// systems, a partition level where there are several, what could not be read, and the cure
// that leaves an image's bytes alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/program_texts.h"
#include "tests/cli/scanner_process.h"
#include "tests/support/disk_image.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::BuildFat;
using testing_support::BuildPartitionedDisk;
using testing_support::ImageBytes;
using testing_support::TempDir;
using namespace cli_testing;

ImageBytes Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A floppy with an infected program in a folder and a clean one, and a hard disk with two
// partitions, the second holding the floppy as a file.
struct Collection {
    TempDir tree;
    std::string floppy;
    std::string disk;

    Collection() {
        const ImageBytes disk1 =
            BuildFat({{"GAME/GAME.COM", Bytes(ComVirus())}, {"CLEAN.EXE", Bytes("clean")}});
        floppy = tree.Write("disks/DISK1.IMA", disk1).string();
        disk = tree.Write("pcem/C.HDD",
                          BuildPartitionedDisk({BuildFat({{"DOS/EDIT.COM", Bytes("edit")}}, 4096),
                                                BuildFat({{"DISK1.IMA", disk1}}, 4096)}))
                   .string();
    }
};

TEST(CliImageTest, EveryProgramInTheImageIsARowAtItsPlace) {
    const Collection c;
    const Outcome outcome = RunScanner({c.tree.str() + "/disks", c.disk});
    EXPECT_EQ(outcome.out, c.floppy + "//GAME/GAME.COM\tCOM virus\n" + c.floppy +
                               "//CLEAN.EXE\tOK\n" + c.disk + "//p1//DOS/EDIT.COM\tOK\n" + c.disk +
                               "//p2//DISK1.IMA//GAME/GAME.COM\tCOM virus\n" + c.disk +
                               "//p2//DISK1.IMA//CLEAN.EXE\tOK\n" + Counters(5, 2));
    EXPECT_EQ(outcome.status, 1);
    const Outcome json = RunScanner({"--json", "-i", "--no-summary", c.disk});
    EXPECT_EQ(json.out, "{\"version\":1,\"type\":\"file\",\"path\":{\"text\":\"" + c.disk +
                            "\"},\"members\":[{\"text\":\"p2\"},{\"text\":\"DISK1.IMA\"},{"
                            "\"text\":\"GAME/GAME.COM\"}],\"status\":\"infected\",\"virus\":"
                            "\"COM virus\"}\n");
    // --no-archives passes images by as it passes archives.
    EXPECT_EQ(RunScanner({"--no-archives", c.tree.str()}).out, Counters(0, 0));
}

// Not silent: a partition that no reader knows is a row of its own with its reason, the rest
// of the disk is read, and the exit status says that something was not checked.
TEST(CliImageTest, APartitionThatCannotBeReadIsARowWithItsReason) {
    const TempDir tree;
    const std::string disk =
        tree.Write("C.HDD", BuildPartitionedDisk({BuildFat({{"A.COM", Bytes("a")}}, 4096),
                                                  ImageBytes(1024 * 1024, 0xF6)}))
            .string();
    const Outcome outcome = RunScanner({"--reasons", disk});
    EXPECT_EQ(outcome.out, disk + "//p1//A.COM\tOK\n" + disk + "//p2\t" + kAccessError +
                               "\tdamaged\n" + Counters(1, 0));
    EXPECT_EQ(outcome.status, 2);
}

TEST(CliImageTest, CureLeavesTheImageAloneAndSaysWhy) {
    const Collection c;
    const std::string before = Slurp(c.floppy);
    const Outcome outcome = RunScanner({"--cure", "-i", "--no-summary", c.floppy});
    EXPECT_EQ(outcome.out, c.floppy + "//GAME/GAME.COM\tCOM virus\n");
    EXPECT_EQ(outcome.err, "talmoro-scan: " + std::string(kTextMemberOfArchive) + c.floppy +
                               "//GAME/GAME.COM\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(Slurp(c.floppy), before);
}

}  // namespace
