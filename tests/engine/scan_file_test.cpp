#include "engine/scan_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/chunked_match.h"
#include "engine/matcher.h"
#include "engine/scan_helper.h"
#include "engine/signatures.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// `size` bytes of filler with signature `index` written at `at`, cut off at the end of the
// file if it does not fit.
Bytes WithSignature(std::size_t size, int index, std::size_t at) {
    Bytes bytes(size, 0x90);
    const VirusSignature& sig = g_signatures[index];
    std::copy_n(sig.abPattern, std::min<std::size_t>(sig.cbPattern, size - at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

std::size_t OpenDescriptorCount() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A file to write and the scan result it must give.
struct FileCase {
    const char* name;
    Bytes bytes;
    int expected;
};

class ScanFileTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(ScanFileTest, ReadsRegularFilesAcrossBlocksToTheirEnd) {
    constexpr std::size_t kBlock = engine::kScanBlockSize;
    const FileCase cases[] = {
        {"empty.com", {}, SCAN_CLEAN},
        {"clean.exe", Bytes(3 * kBlock + 5, 0x90), SCAN_CLEAN},
        {"straddles.com", WithSignature(2 * kBlock, 0, kBlock - 10), 0},
        {"second-block.com", WithSignature(2 * kBlock, 4, kBlock + 3), 4},
        {"ends-with-it.exe", WithSignature(kBlock + 20, 5, kBlock), 5},
        {"ends-at-block.exe", WithSignature(kBlock, 1, kBlock - 20), 1},
        {"cut-at-end.com", WithSignature(kBlock + 19, 5, kBlock), SCAN_CLEAN},
        // Many blocks in: what is carried from block to block does not pile up.
        {"late-clean.exe", Bytes(9 * kBlock + 77, 0x90), SCAN_CLEAN},
        {"late-straddles.exe", WithSignature(9 * kBlock, 2, 7 * kBlock - 9), 2},
        {"late-ends-with-it.com", WithSignature(8 * kBlock + 23, 3, 8 * kBlock), 3},
    };
    const std::size_t descriptors = OpenDescriptorCount();
    for (const FileCase& c : cases) {
        const fs::path file = dir.Write(c.name, c.bytes);
        EXPECT_EQ(ScanFile(file.string()), c.expected) << c.name;
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(ScanFileTest, WhatIsNotARegularFileIsAnAccessErrorAndNeverBlocks) {
    ASSERT_EQ(mkfifo((dir.path() / "pipe.com").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero.com");
    fs::create_symlink(dir.path() / "gone.exe", dir.path() / "dangling.exe");
    fs::create_directory(dir.path() / "folder.exe");
    const std::size_t descriptors = OpenDescriptorCount();
    for (const char* name : {"pipe.com", "zero.com", "dangling.exe", "folder.exe", "missing.com"}) {
        EXPECT_EQ(ScanFile((dir.path() / name).string()), SCAN_ACCESS_ERROR) << name;
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(ScanFileTest, ScanFileAtFollowsLinksToRegularFilesAndReportsTheirIdentity) {
    const fs::path target = dir.Write("real.com", WithSignature(100, 3, 40));
    fs::create_symlink(target, dir.path() / "link.com");
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);

    platform::OpenedFile opened;
    EXPECT_EQ(ScanFileAt(folder, "link.com", &opened).found, 3);
    EXPECT_EQ(opened.id, platform::FileIdOf(st));
    EXPECT_EQ(opened.stamp.size, st.st_size);
    EXPECT_EQ(opened.stamp.modifiedNs, st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec);

    const platform::FileId untouched{7, 9};
    opened.id = untouched;
    EXPECT_EQ(ScanFileAt(folder, "missing.com", &opened).why,
              (NotChecked{NotCheckedReason::Missing, ENOENT}));
    EXPECT_EQ(opened.id, untouched);
    close(folder);
}

platform::FileId IdOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(lstat(file.c_str(), &st), 0) << file;
    return platform::FileIdOf(st);
}

// Once the scan is no longer running, the file reads no further and counts as unreadable.
TEST_F(ScanFileTest, StoppedScanStopsReadingAndCountsAsAccessError) {
    const fs::path file = dir.Write(
        "prog.exe", WithSignature(engine::kScanBlockSize * 3, 4, engine::kScanBlockSize * 2));
    const SeenFile seen{IdOf(file)};
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::atomic<bool> running{true};
    EXPECT_EQ(ScanSeenFile(folder, "prog.exe", seen, nullptr, &running).found, 4);
    running = false;
    EXPECT_TRUE(ScanSeenFile(folder, "prog.exe", seen, nullptr, &running).Unchecked());
    close(folder);
}

// A file of several chunks is matched by two threads at once with the same answers as in one
// stream: a signature across the edge of two chunks, just after it, in the last chunk, none;
// and a stop still ends the reading.
TEST_F(ScanFileTest, LargeFileMatchedBesideAHelperGivesTheSameAnswers) {
    constexpr std::size_t kChunk = engine::kChunkSize;
    Bytes firstAndLast = WithSignature(3 * kChunk, 5, 3 * kChunk - 40);
    std::copy_n(g_signatures[0].abPattern, g_signatures[0].cbPattern, firstAndLast.begin() + 7);
    const FileCase cases[] = {
        {"across.exe", WithSignature(3 * kChunk, 2, kChunk - 9), 2},
        {"after.exe", WithSignature(3 * kChunk, 3, kChunk), 3},
        {"last.com", WithSignature(2 * kChunk + 100, 1, 2 * kChunk + 50), 1},
        {"first-and-last.com", firstAndLast, 0},
        {"clean.exe", Bytes(2 * kChunk + 1, 0x90), SCAN_CLEAN},
    };
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    engine::ScanHelper helper(engine::ScanHelper::Use::Always);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SeenFile seen{IdOf(dir.Write(c.name, c.bytes))};
        std::atomic<bool> running{true};
        EXPECT_EQ(ScanSeenFile(folder, c.name, seen, nullptr, &running, &helper).found, c.expected);
        EXPECT_EQ(ScanSeenFile(folder, c.name, seen, nullptr, &running, nullptr).found, c.expected);
        running = false;
        EXPECT_TRUE(ScanSeenFile(folder, c.name, seen, nullptr, &running, &helper).Unchecked());
    }
    close(folder);
}

// Only the file that was seen is read: another one in its place, a link where none was seen,
// or something that is no regular file gives the access error.
// The file opened is matched when the entry's name leads to it now, whatever the listing saw
// there: another file may have taken the name by a rename since (a safe save, a sync). An entry
// that has become a link, or anything but a regular file, is not opened, and says why.
TEST_F(ScanFileTest, ScanSeenFileReadsTheRegularFileTheNameLeadsTo) {
    const fs::path real = dir.Write("real.com", WithSignature(100, 3, 40));
    const fs::path other = dir.Write("other.com", WithSignature(100, 3, 40));
    fs::create_symlink("real.com", dir.path() / "link.com");
    ASSERT_EQ(mkfifo((dir.path() / "pipe.com").c_str(), 0600), 0);
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const ScanResult changed = ScanResult::Failed(NotCheckedReason::Changed);
    const struct {
        const char* what;
        const char* name;
        SeenFile seen;
        ScanResult expected;
    } cases[] = {
        {"as listed", "real.com", {IdOf(real)}, {3, {}}},
        {"another file listed there", "real.com", {IdOf(other)}, {3, {}}},
        {"an inode the listing named", "real.com", {{IdOf(real).dev, IdOf(other).ino}}, {3, {}}},
        {"a link followed", "link.com", {IdOf(real), true}, {3, {}}},
        {"now a link", "link.com", {IdOf(real), false}, changed},
        {"a FIFO",
         "pipe.com",
         {IdOf(dir.path() / "pipe.com")},
         ScanResult::Failed(NotCheckedReason::NotRegular)},
    };
    const std::size_t descriptors = OpenDescriptorCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::OpenedFile opened;
        const ScanResult result = ScanSeenFile(folder, c.name, c.seen, &opened);
        EXPECT_EQ(result.found, c.expected.found);
        EXPECT_EQ(result.why, c.expected.why);
        EXPECT_EQ(opened.id, c.expected.found == 3 ? IdOf(real) : platform::FileId{});
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    close(folder);
}

// rsync, sync clients and editors replace a file by renaming a new one over it: the file listed
// is gone by the time it is opened, and the one now under its name is scanned instead.
TEST_F(ScanFileTest, FileReplacedByARenameAfterItsListingIsScanned) {
    const fs::path file = dir.Write("game.exe", Bytes(300, 0x90));
    const SeenFile listed{IdOf(file)};
    const fs::path replacement = dir.Write("game.exe.part", WithSignature(300, 2, 50));
    const platform::FileId replacementId = IdOf(replacement);
    fs::rename(replacement, file);
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    platform::OpenedFile opened;
    EXPECT_EQ(ScanSeenFile(folder, "game.exe", listed, &opened).found, 2);
    EXPECT_EQ(opened.id, replacementId);
    close(folder);
}

// Why a file could not be opened: as the system said, in the kinds a user can act on.
TEST_F(ScanFileTest, AFileThatCannotBeOpenedSaysWhy) {
    fs::permissions(dir.Write("game.com", WithSignature(100, 1, 10)), fs::perms::owner_read);
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As another user, and then with no descriptor left to open it with.
        const bool denied =
            setgid(65534) == 0 && setuid(65534) == 0 &&
            ScanFileAt(folder, "game.com", nullptr).why.reason == NotCheckedReason::Permission;
        const rlimit none{0, 0};
        const bool exhausted = setrlimit(RLIMIT_NOFILE, &none) == 0 &&
                               ScanFileAt(folder, "game.com", nullptr).why ==
                                   NotChecked{NotCheckedReason::TooManyOpenFiles, EMFILE};
        _exit((denied ? 0 : 1) | (exhausted ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(folder);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: permission not told, 2: descriptors not told";
}

// A writer extends the file as soon as the scan has begun to read it, with a signature in
// everything it adds: the scan ends at the size the file had when it was opened.
TEST_F(ScanFileTest, GrowingFileIsReadToItsSizeWhenOpened) {
    constexpr std::uint64_t kSize = 64 << 20;
    const fs::path file = dir.Write("growing.exe", Bytes());
    const Bytes tail = WithSignature(engine::kScanBlockSize, 2, 100);
    fs::resize_file(file, kSize);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_ACCESS), 0);
    std::thread writer([&] {
        // The first read comes after the size was taken.
        alignas(inotify_event) char event[sizeof(inotify_event) + NAME_MAX + 1];
        EXPECT_GT(read(watch, event, sizeof event), 0);
        const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
        }
        close(fd);
    });
    EXPECT_EQ(ScanFile(file.string()), SCAN_CLEAN);
    writer.join();
    close(watch);
    EXPECT_GT(fs::file_size(file), kSize);
}

}  // namespace
