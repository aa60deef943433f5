#include "engine/scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "engine/matcher.h"
#include "engine/prefetched_match.h"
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

// Files from this size on are read ahead for as long as it lives.
class ScopedPrefetchThreshold {
  public:
    explicit ScopedPrefetchThreshold(std::uint64_t bytes) : saved_(engine::PrefetchThreshold()) {
        engine::SetPrefetchThreshold(bytes);
    }
    ~ScopedPrefetchThreshold() { engine::SetPrefetchThreshold(saved_); }
    ScopedPrefetchThreshold(const ScopedPrefetchThreshold&) = delete;
    ScopedPrefetchThreshold& operator=(const ScopedPrefetchThreshold&) = delete;

  private:
    std::uint64_t saved_;
};

// Every file read ahead, and none.
constexpr std::uint64_t kAlwaysAhead = 0;
constexpr std::uint64_t kNeverAhead = std::numeric_limits<std::uint64_t>::max();

class ScanFileTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(ScanFileTest, ReadsRegularFilesAcrossBlocksToTheirEnd) {
    constexpr std::size_t kBlock = engine::kScanBlockSize;
    constexpr std::size_t kAhead = engine::kPrefetchBlockSize;
    struct Case {
        const char* name;
        Bytes bytes;
        int expected;
    };
    const Case cases[] = {
        {"empty.com", {}, SCAN_CLEAN},
        {"clean.exe", Bytes(3 * kBlock + 5, 0x90), SCAN_CLEAN},
        {"straddles.com", WithSignature(2 * kBlock, 0, kBlock - 10), 0},
        {"second-block.com", WithSignature(2 * kBlock, 4, kBlock + 3), 4},
        {"ends-with-it.exe", WithSignature(kBlock + 20, 5, kBlock), 5},
        {"ends-at-block.exe", WithSignature(kBlock, 1, kBlock - 20), 1},
        {"cut-at-end.com", WithSignature(kBlock + 19, 5, kBlock), SCAN_CLEAN},
        // Far enough that the buffers of the read-ahead have all been used and refilled.
        {"late-clean.exe", Bytes(9 * kAhead + 77, 0x90), SCAN_CLEAN},
        {"late-straddles.exe", WithSignature(9 * kAhead, 2, 7 * kAhead - 9), 2},
        {"late-ends-with-it.com", WithSignature(8 * kAhead + 23, 3, 8 * kAhead), 3},
    };
    for (const std::uint64_t threshold : {kNeverAhead, kAlwaysAhead}) {
        const ScopedPrefetchThreshold ahead(threshold);
        const std::size_t descriptors = OpenDescriptorCount();
        for (const Case& c : cases) {
            const fs::path file = dir.Write(c.name, c.bytes);
            EXPECT_EQ(ScanFile(file.string()), c.expected) << c.name << ", threshold " << threshold;
        }
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
    }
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

    platform::FileId id;
    EXPECT_EQ(ScanFileAt(folder, "link.com", &id), 3);
    EXPECT_EQ(id, (platform::FileId{static_cast<std::uint64_t>(st.st_dev),
                                    static_cast<std::uint64_t>(st.st_ino)}));

    const platform::FileId untouched{7, 9};
    id = untouched;
    EXPECT_EQ(ScanFileAt(folder, "missing.com", &id), SCAN_ACCESS_ERROR);
    EXPECT_EQ(id, untouched);
    close(folder);
}

TEST_F(ScanFileTest, ScanDescriptorReadsFromTheStartAndLeavesTheOffsetAlone) {
    const fs::path file = dir.Write("prog.exe", WithSignature(engine::kScanBlockSize + 100, 2, 0));
    for (const std::uint64_t threshold : {kNeverAhead, kAlwaysAhead}) {
        const ScopedPrefetchThreshold ahead(threshold);
        const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(lseek(fd, 77, SEEK_SET), 77);
        EXPECT_EQ(ScanDescriptor(fd), 2) << "threshold " << threshold;
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 77) << "threshold " << threshold;
        close(fd);
    }
}

// A cancelled scan reads no further and reports the file as unreadable, whichever way it reads.
TEST_F(ScanFileTest, CancelledScanStopsReadingAndCountsAsAccessError) {
    dir.Write("prog.exe", WithSignature(engine::kScanBlockSize * 3, 4, engine::kScanBlockSize * 2));
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const std::uint64_t threshold : {kNeverAhead, kAlwaysAhead}) {
        const ScopedPrefetchThreshold ahead(threshold);
        std::atomic<bool> cancel{false};
        EXPECT_EQ(ScanFileAt(folder, "prog.exe", nullptr, &cancel), 4);
        cancel = true;
        EXPECT_EQ(ScanFileAt(folder, "prog.exe", nullptr, &cancel), SCAN_ACCESS_ERROR);
    }
    close(folder);
}

}  // namespace
