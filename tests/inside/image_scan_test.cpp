// Disk images as containers: floppies, partitioned disks and virtual disks built at test time,
// and containers of either kind inside the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/matcher.h"
#include "tests/inside/archive_fixture.h"
#include "tests/support/disk_image.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace inside_testing;
using testing_support::BuildFat;
using testing_support::BuildPartitionedDisk;
using testing_support::ConvertDisk;
using testing_support::ImageFile;

constexpr std::uint64_t kMiB = 1024 * 1024;

// A floppy as a collection holds it: programs in folders and at the top, in any case and with
// a long name, a text file with a virus's bytes, and a deleted infected program.
std::vector<ImageFile> FloppyFiles() {
    return {
        {"README.TXT", Program(5000, 2, 100)},
        {"GAMES/ARCADE/GAME.COM", Program(70000, 1, 65530)},
        {"Setup Program.exe", Program(3000)},
        {"OLD.EXE", Program(3000, 3, 10), true},
    };
}

const std::vector<Reported> kFloppyReports = {
    {{"GAMES/ARCADE/GAME.COM"}, 1, NotCheckedReason::None},
    {{"Setup Program.exe"}, SCAN_CLEAN, NotCheckedReason::None},
};

TEST(FloppyImageTest, ReportsEveryAllocatedProgramWithTheFilesAnswer) {
    ASSERT_EQ(engine::MatchBytes(FloppyFiles()[1].bytes), 1);
    EXPECT_EQ(ScanBytes(BuildFat(FloppyFiles()), {}, "DISK1.IMA"), kFloppyReports);
}

// Each name of the list opens an image, in any case; the content decides how it is read.
TEST(FloppyImageTest, EveryImageNameIsOpened) {
    const Bytes floppy = BuildFat(FloppyFiles());
    for (const char* name :
         {"a.img", "A.IMA", "a.Vfd", "a.dsk", "a.flp", "a.hdd", "a.vhd", "a.vmdk"}) {
        EXPECT_EQ(ScanBytes(floppy, {}, name), kFloppyReports) << name;
    }
}

// A short name alone keeps the bytes of its DOS code page (here mtools' CP850), in the folders
// above it too, as a name from an archive does; a long name is the file system's own text.
TEST(FloppyImageTest, ShortNamesKeepTheirCodePageBytes) {
    const Bytes floppy = BuildFat({{"ÄPFEL.COM", Program(10)},
                                   {"ÖRDNER/SPIEL.EXE", Program(10)},
                                   {"ÖRDNER/Länger Name.exe", Program(10)}});
    EXPECT_EQ(ScanBytes(floppy, {}, "RU.IMG"), (std::vector<Reported>{{{"\x8E"
                                                                        "PFEL.COM"},
                                                                       SCAN_CLEAN,
                                                                       NotCheckedReason::None},
                                                                      {{"\x99"
                                                                        "RDNER/SPIEL.EXE"},
                                                                       SCAN_CLEAN,
                                                                       NotCheckedReason::None},
                                                                      {{"\x99"
                                                                        "RDNER/Länger Name.exe"},
                                                                       SCAN_CLEAN,
                                                                       NotCheckedReason::None}}));
}

struct DiskCase {
    const char* name;
    // The partitions' bytes, built when the test runs rather than when it is listed.
    std::function<std::vector<Bytes>()> volumes;
    std::vector<Reported> expected;
};

void PrintTo(const DiskCase& disk, std::ostream* out) {
    *out << disk.name;
}

class PartitionedDiskTest : public testing::TestWithParam<DiskCase> {};

TEST_P(PartitionedDiskTest, LabelsPartitionsWhereThereAreSeveral) {
    EXPECT_EQ(ScanBytes(BuildPartitionedDisk(GetParam().volumes()), {}, "C.HDD"),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, PartitionedDiskTest,
    testing::Values(
        DiskCase{
            "One",
            [] {
                return std::vector<Bytes>{BuildFat({{"DOS/GAME.EXE", Program(900, 5, 100)}}, 4096)};
            },
            {{{"DOS/GAME.EXE"}, 5, NotCheckedReason::None}}},
        DiskCase{"Two",
                 [] {
                     return std::vector<Bytes>{BuildFat({{"A.COM", Program(900, 0, 0)}}, 4096),
                                               BuildFat({{"B.COM", Program(900)}}, 20480)};
                 },
                 {{{"p1", "A.COM"}, 0, NotCheckedReason::None},
                  {{"p2", "B.COM"}, SCAN_CLEAN, NotCheckedReason::None}}},
        // A partition whose file system no reader knows is said so, and the next is read.
        DiskCase{"Unknown",
                 [] {
                     return std::vector<Bytes>{Bytes(kMiB, 0xF6),
                                               BuildFat({{"B.COM", Program(900, 2, 800)}}, 4096)};
                 },
                 {Unchecked({"p1"}, NotCheckedReason::Damaged),
                  {{"p2", "B.COM"}, 2, NotCheckedReason::None}}}),
    [](const testing::TestParamInfo<DiskCase>& param) { return param.param.name; });

// Virtual disks hold the same partitioned disk, whatever their format.
TEST(VirtualDiskTest, ReadsTheDiskInside) {
    const Bytes raw = BuildPartitionedDisk(
        {BuildFat({{"WIN/A.EXE", Program(5000, 4, 4000)}}, 4096), BuildFat({}, 4096)});
    const std::vector<Reported> expected = {{{"p1", "WIN/A.EXE"}, 4, NotCheckedReason::None}};
    EXPECT_EQ(ScanBytes(ConvertDisk(raw, "vpc"), {}, "WIN98.VHD"), expected);
    EXPECT_EQ(ScanBytes(ConvertDisk(raw, "vpc", "subformat=fixed"), {}, "WIN98.VHD"), expected);
    EXPECT_EQ(ScanBytes(ConvertDisk(raw, "vmdk"), {}, "WIN98.VMDK"), expected);
    EXPECT_EQ(ScanBytes(ConvertDisk(raw, "vmdk", "subformat=streamOptimized"), {}, "WIN98.VMDK"),
              expected);
    // Inside an archive, from a copy that the virtual disk's reader can open.
    EXPECT_EQ(
        ScanBytes(BuildArchive(kZip, {{"VM/WIN98.VHD", ConvertDisk(raw, "vpc")},
                                      {"VM/NT.VMDK", ConvertDisk(raw, "vmdk")}})),
        (std::vector<Reported>{{{"VM/WIN98.VHD", "p1", "WIN/A.EXE"}, 4, NotCheckedReason::None},
                               {{"VM/NT.VMDK", "p1", "WIN/A.EXE"}, 4, NotCheckedReason::None}}));
    // A VMDK whose disk lies in other files is not read: no file is opened by a name it gives.
    const Bytes descriptor = testing_support::ReadBytes(
        testing_support::TempDir().Write("d", std::string("# Disk DescriptorFile\nversion=1\n"
                                                          "createType=\"monolithicFlat\"\n"
                                                          "RW 8 FLAT \"/etc/passwd\" 0\n")));
    EXPECT_EQ(ScanBytes(descriptor, {}, "FLAT.VMDK"),
              (std::vector<Reported>{Unchecked({}, NotCheckedReason::Damaged)}));
}

TEST(NestedContainerTest, ArchivesAndImagesOpenEachOther) {
    const Bytes zip = BuildArchive(kZip, {{"GAME/GAME.COM", Program(900, 0, 3)}});
    const Bytes floppy = BuildFat({{"GAMES.ZIP", zip}, {"X.EXE", Program(10)}});
    EXPECT_EQ(ScanBytes(floppy, {}, "D.IMG"),
              (std::vector<Reported>{{{"GAMES.ZIP", "GAME/GAME.COM"}, 0, NotCheckedReason::None},
                                     {{"X.EXE"}, SCAN_CLEAN, NotCheckedReason::None}}));
    const Bytes disks = BuildArchive({"ustar", "gzip", ""}, {{"DISKS/D1.IMG", floppy}});
    EXPECT_EQ(ScanBytes(disks, {}, "SET.TGZ"),
              (std::vector<Reported>{
                  {{"DISKS/D1.IMG", "GAMES.ZIP", "GAME/GAME.COM"}, 0, NotCheckedReason::None},
                  {{"DISKS/D1.IMG", "X.EXE"}, SCAN_CLEAN, NotCheckedReason::None}}));
    // A floppy on a floppy is read where it lies.
    EXPECT_EQ(ScanBytes(BuildFat({{"COPY.IMA", floppy}}, 4096), {}, "OUTER.IMG"),
              (std::vector<Reported>{
                  {{"COPY.IMA", "GAMES.ZIP", "GAME/GAME.COM"}, 0, NotCheckedReason::None},
                  {{"COPY.IMA", "X.EXE"}, SCAN_CLEAN, NotCheckedReason::None}}));
}

TEST(UnreadableImageTest, SaysWhyForTheImageAndForAFileCutOff) {
    EXPECT_EQ(ScanBytes(Program(3000), {}, "NOTES.IMG"),
              (std::vector<Reported>{Unchecked({}, NotCheckedReason::Damaged)}));
    // The image ends inside the second program's clusters: that one and the one after it say
    // so, and the walk goes on past them.
    const Bytes floppy =
        BuildFat({{"A.COM", Program(100)}, {"BIG.EXE", Program(400000)}, {"C.COM", Program(9)}});
    EXPECT_EQ(ScanBytes(Bytes(floppy.begin(), floppy.begin() + 200000), {}, "CUT.IMA"),
              (std::vector<Reported>{{{"A.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     Unchecked({"BIG.EXE"}, NotCheckedReason::Damaged),
                                     Unchecked({"C.COM"}, NotCheckedReason::Damaged)}));
}

// A file whose inode is gone is still a program by its name: it says so rather than vanish.
TEST(UnreadableImageTest, AProgramWhoseMetadataIsGoneIsReported) {
    const Bytes ext2 = testing_support::BuildExt2(
        {{"GAME.EXE", Program(3000, 1, 5)}, {"Setup Program.com", Program(20)}}, {"clri GAME.EXE"});
    EXPECT_EQ(ScanBytes(ext2, {}, "LINUX.IMG"),
              (std::vector<Reported>{Unchecked({"GAME.EXE"}, NotCheckedReason::Damaged),
                                     {{"Setup Program.com"}, SCAN_CLEAN, NotCheckedReason::None}}));
}

// The folder B inside A made to start at A's own cluster: a loop that would never end. It ends,
// with a row where it closes.
TEST(UnreadableImageTest, AFolderLoopEndsWithARow) {
    Bytes floppy = BuildFat({{"A/B/X.EXE", Program(10)}, {"Y.COM", Program(10)}});
    // mkfs.fat's 1.44 MB layout: the root folder at sector 19, cluster 2 at sector 33, one
    // sector each.
    const auto entry = [&floppy](std::size_t folder, std::string_view name) {
        for (std::size_t at = folder; at < folder + 512; at += 32) {
            if (std::equal(name.begin(), name.end(), floppy.begin() + static_cast<long>(at))) {
                return at;
            }
        }
        ADD_FAILURE() << name;
        return folder;
    };
    const std::size_t a = entry(19 * 512, "A          ");
    const std::size_t b = entry((31 + std::size_t{floppy[a + 26]}) * 512, "B          ");
    floppy[b + 26] = floppy[a + 26];
    floppy[b + 27] = floppy[a + 27];
    EXPECT_EQ(ScanBytes(floppy, {}, "LOOP.IMA"),
              (std::vector<Reported>{Unchecked({"A/B/B"}, NotCheckedReason::Damaged),
                                     {{"Y.COM"}, SCAN_CLEAN, NotCheckedReason::None}}));
}

// An ".iso" is an archive first, and an image where no archive format reads it.
TEST(DiscImageTest, IsReadAsAnImageWhereNoArchiveFormatReadsIt) {
    EXPECT_EQ(ScanBytes(BuildFat(FloppyFiles()), {}, "CD.ISO"), kFloppyReports);
    EXPECT_EQ(ScanBytes(Program(3000), {}, "CD.ISO"),
              (std::vector<Reported>{Unchecked({}, NotCheckedReason::Damaged)}));
}

inside::ArchiveOptions WithLimits(std::size_t depth, std::uint64_t bytes, std::uint64_t members) {
    inside::ArchiveOptions options;
    options.limits = {depth, bytes, members};
    return options;
}

TEST(ImageLimitTest, TheArchiveLimitsHoldAcrossKinds) {
    const Bytes zip = BuildArchive(kZip, {{"IN.COM", Program(10)}});
    const Bytes floppy = BuildFat({{"A.ZIP", zip},
                                   {"B.COM", Program(10)},
                                   {"C.COM", Program(10)},
                                   {"BIG.EXE", Program(3 * kMiB / 4)},
                                   {"D.COM", Program(10)}});
    // Depth: the archive on the floppy is one level down.
    EXPECT_EQ(ScanBytes(floppy, WithLimits(0, kMiB, 100), "F.IMG"),
              (std::vector<Reported>{Unchecked({"A.ZIP"}, NotCheckedReason::LimitReached),
                                     {{"B.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     {{"C.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     {{"BIG.EXE"}, SCAN_CLEAN, NotCheckedReason::None},
                                     {{"D.COM"}, SCAN_CLEAN, NotCheckedReason::None}}));
    // Members: the image's files count, and the archive's in it count for the archive.
    EXPECT_EQ(ScanBytes(floppy, WithLimits(8, kMiB, 2), "F.IMG"),
              (std::vector<Reported>{{{"A.ZIP", "IN.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     {{"B.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     Unchecked({}, NotCheckedReason::LimitReached)}));
    // Bytes: read at all levels together, and the image's own reading ends where they run out.
    EXPECT_EQ(ScanBytes(floppy, WithLimits(8, kMiB / 2, 100), "F.IMG"),
              (std::vector<Reported>{{{"A.ZIP", "IN.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     {{"B.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     {{"C.COM"}, SCAN_CLEAN, NotCheckedReason::None},
                                     Unchecked({"BIG.EXE"}, NotCheckedReason::LimitReached)}));
}

TEST(ImageStopTest, EndsTheReadingWithoutAReport) {
    const Bytes floppy = BuildFat({{"A.COM", Program(10)}, {"B.COM", Program(10)}});
    std::atomic<bool> running{false};
    inside::ArchiveOptions options;
    options.running = &running;
    EXPECT_EQ(ScanBytes(floppy, options, "F.IMG"), std::vector<Reported>{});
    running = true;
    EXPECT_EQ(ScanBytes(floppy, options, "F.IMG", [&running] { running = false; }),
              (std::vector<Reported>{{{"A.COM"}, SCAN_CLEAN, NotCheckedReason::None}}));
}

}  // namespace
