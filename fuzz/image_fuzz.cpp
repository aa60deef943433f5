// Disk images of any bytes: each input is read as a floppy (the bytes as they are, which may
// also hold a partition table) and as the only file system of a partitioned disk, behind a
// partition table of ours, so that the file system readers are reached either way. The reading
// must end, within its limits, with results that say something, and never crash.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/scan_result.h"
#include "inside/container_scan.h"

namespace {

constexpr std::size_t kSector = 512;

void Expect(bool holds) {
    if (!holds) {
        std::abort();
    }
}

class Checked : public inside::MemberReport {
  public:
    void OnMember(const inside::MemberPath&, const ScanResult& result) override {
        Expect(result.found >= SCAN_ACCESS_ERROR && result.found < 6);
        Expect(result.Unchecked() == (result.why.reason != NotCheckedReason::None));
    }
};

void Scan(const std::vector<std::uint8_t>& bytes, std::string_view name) {
    const int fd = memfd_create("image", MFD_CLOEXEC);
    Expect(fd >= 0);
    Expect(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    inside::ArchiveOptions options;
    // Small limits keep each input quick: a bomb ends at them rather than at the fuzzer's timeout.
    options.limits = {3, 4 << 20, 1000};
    Checked report;
    inside::ScanContainer(fd, name, options, report);
    close(fd);
}

// `bytes` as the one FAT partition of a disk whose table starts it at the second sector.
std::vector<std::uint8_t> BehindPartitionTable(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> disk(kSector);
    const auto sectors = static_cast<std::uint32_t>((size + kSector - 1) / kSector);
    std::uint8_t* entry = &disk[446];
    entry[4] = 0x06;  // FAT16
    for (int i = 0; i < 4; ++i) {
        entry[8 + i] = static_cast<std::uint8_t>(1u >> (8 * i));
        entry[12 + i] = static_cast<std::uint8_t>(sectors >> (8 * i));
    }
    disk[510] = 0x55;
    disk[511] = 0xAA;
    disk.insert(disk.end(), data, data + size);
    disk.resize(kSector * (1 + sectors));
    return disk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scan({data, data + size}, "FLOPPY.IMA");
    Scan(BehindPartitionTable(data, size), "DISK.HDD");
    return 0;
}
