// Any bytes, read as an archive file the way the walk reads one: opened by whatever format the
// content shows, members in turn, archives within archives, the matcher on every program, and
// the limits against bombs, kept small so that a bomb ends fast. The input's size picks the
// file's name (which names the member of a compressed file that is no archive) and the block
// size, so that signatures cut by a block's end are met too. Checked on every input: each
// report is well formed, no path goes deeper than the depth limit allows, and the answer does
// not depend on the block size.

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/scan_result.h"
#include "engine/signatures.h"
#include "inside/archive_names.h"
#include "inside/archive_scan.h"
#include "inside/container_scan.h"

namespace {

// Names the check that failed: the same input fails the same way again, under a debugger too.
void Expect(bool holds, int line = __builtin_LINE()) {
    if (!holds) {
        std::fprintf(stderr, "archive_fuzz: the check on line %d failed\n", line);
        std::abort();
    }
}

struct Report {
    inside::MemberPath path;
    ScanResult result;

    bool operator==(const Report& other) const {
        return path == other.path && result.found == other.result.found &&
               result.why == other.result.why;
    }
};

class Recording : public inside::MemberReport {
  public:
    void OnMember(const inside::MemberPath& path, const ScanResult& result) override {
        reports.push_back({path, result});
    }

    std::vector<Report> reports;
};

bool LimitReached(const std::vector<Report>& reports) {
    for (const Report& report : reports) {
        if (report.result.why.reason == NotCheckedReason::LimitReached) {
            return true;
        }
    }
    return false;
}

void CheckReport(const Report& report, const inside::ArchiveLimits& limits) {
    Expect(report.path.size() <= limits.maxDepth + 1);
    if (report.result.Unchecked()) {
        Expect(report.result.why.reason != NotCheckedReason::None);
        return;
    }
    // Only programs are matched, and only a program member is reported with a verdict.
    Expect(!report.path.empty() && inside::IsProgramName(report.path.back()));
    Expect(report.result.found == SCAN_CLEAN ||
           (report.result.found >= 0 && report.result.found < kVirusCount));
    Expect(report.result.why == NotChecked{});
}

std::vector<Report> Scan(int fd, std::string_view name, std::size_t blockSize) {
    inside::ArchiveOptions options;
    options.limits = {2, 1 << 20, 64};
    options.blockSize = blockSize;
    Recording recording;
    inside::ScanContainer(fd, name, options, recording);
    for (const Report& report : recording.reports) {
        CheckReport(report, options.limits);
    }
    return recording.reports;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A compressed program, a compressed file whose member is no program, and archives.
    static constexpr std::array<std::string_view, 4> kNames = {"F.ZIP", "GAME.EXE.GZ",
                                                               "README.TXT.XZ", "F.TGZ"};
    static constexpr std::array<std::size_t, 3> kBlockSizes = {7, 61, 4096};

    const int fd = memfd_create("archive", MFD_CLOEXEC);
    Expect(fd >= 0);
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, data + done, size - done);
        Expect(wrote > 0);
        done += static_cast<std::size_t>(wrote);
    }
    const std::string_view name = kNames[size % kNames.size()];
    const std::vector<Report> large = Scan(fd, name, 64 * 1024);
    const std::vector<Report> small = Scan(fd, name, kBlockSizes[size / 4 % kBlockSizes.size()]);
    // Where a byte limit ends the reading depends on the blocks it was counted in.
    Expect(LimitReached(large) || LimitReached(small) || large == small);
    close(fd);
    return 0;
}
