/*
 * Runs the container scan on bytes that a test has built and hands back what it reported.
 * `ScanBytes` and `ProgressOf` both go through `Read`, which writes the bytes to a temporary file
 * and scans it by descriptor, while a `Recording` collects member reports and progress; each of
 * the two returns one of these lists. `Program` makes the contents of members, with or without a
 * signature.
 */
#include "tests/inside/archive_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/signatures.h"
#include "inside/container_scan.h"
#include "tests/support/temp_dir.h"

namespace inside_testing {

namespace {

class Recording : public inside::MemberReport {
  public:
    Recording() = default;
    // Keeps only the address of `onReport`, which must outlive the recording.
    explicit Recording(const std::function<void()>& onReport) : onReport_(&onReport) {}

    void OnMember(const inside::MemberPath& path, const ScanResult& result) override {
        reported.push_back({path, result.found, result.why.reason});
        // The report is stored before the callback runs, so one that stops the scan still leaves
        // its own report in the list. The pointer is null after default construction, and the
        // function itself may be empty.
        if (onReport_ != nullptr && *onReport_) {
            (*onReport_)();
        }
    }

    void OnProgress(std::uint64_t read, std::uint64_t size) override {
        progress.push_back({read, size});
    }

    std::vector<Reported> reported;
    std::vector<Told> progress;

  private:
    const std::function<void()>* onReport_ = nullptr;
};

// Reads `archive`, written to a file named `name`, into `recording`.
void Read(const Bytes& archive, const inside::ArchiveOptions& options, const std::string& name,
          Recording& recording) {
    const testing_support::TempDir dir;
    const auto file = dir.Write(name, archive);
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    // The name goes along separately, because the descriptor does not carry it.
    inside::ScanContainer(fd, name, options, recording);
    close(fd);
}

}  // namespace

void PrintTo(const Reported& reported, std::ostream* out) {
    *out << '{';
    for (const std::string& level : reported.path) {
        *out << '"' << level << "\" ";
    }
    *out << "found " << reported.found << ", reason " << ReasonCode(reported.reason) << '}';
}

// A negative `virus` leaves the filler alone. Otherwise the whole pattern must fit: `at` plus its
// length may not exceed `size`, as the copy does not check.
Bytes Program(std::size_t size, int virus, std::size_t at) {
    Bytes bytes(size);
    // Text-like filler: none of the signatures is made of these bytes.
    for (std::size_t i = 0; i < size; ++i) {
        // Runs from 'a' to 'w' and starts again: index 22 gives 'w', index 23 'a'.
        bytes[i] = static_cast<std::uint8_t>('a' + i % 23);
    }
    if (virus >= 0) {
        const VirusSignature& sig = g_signatures[virus];
        std::copy(sig.abPattern, sig.abPattern + sig.cbPattern,
                  bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return bytes;
}

std::vector<Reported> ScanBytes(const Bytes& archive, const inside::ArchiveOptions& options,
                                const std::string& name, const std::function<void()>& onReport) {
    Recording recording(onReport);
    Read(archive, options, name, recording);
    return recording.reported;
}

std::vector<Told> ProgressOf(const Bytes& archive, const std::string& name) {
    Recording recording;
    Read(archive, {}, name, recording);
    return recording.progress;
}

}  // namespace inside_testing
