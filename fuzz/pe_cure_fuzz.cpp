// The cure of virus 5 on any bytes: its reading of the PE layout must stay inside the file and
// its own buffers whatever the headers claim, and a file it changes must end up shorter and
// free of every signature (it cuts the virus's section off and rewrites only headers before
// it). A file it refuses must be left exactly as it was.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cure/cure_file.h"
#include "engine/matcher.h"
#include "engine/scan_file.h"
#include "scan/scan_run.h"
#include "scan/scan_target.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWin9xVirus = 5;

void Expect(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Expect(fd >= 0);
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, data + done, size - done);
        Expect(wrote > 0);
        done += static_cast<std::size_t>(wrote);
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder for the whole run: a fresh one for every input would cost more than the cure.
    static const testing_support::TempDir folder;
    const std::string path = folder.str() + "/input.exe";
    const std::vector<std::uint8_t> before(data, data + size);
    WriteWhole(path, data, size);

    testing_support::RecordingWindow window;
    ScanRun scan{&window, &window};
    scan.scanning = true;
    ScanTarget(scan, path);
    scan.scanning = false;
    // Only a file the scan finds virus 5 in is handed to its cure.
    if (engine::MatchBytes(before) == kWin9xVirus && !window.Rows().empty()) {
        CureFile(scan, path, kWin9xVirus, window.Rows().back());
    }

    const std::vector<std::uint8_t> after = testing_support::ReadBytes(path);
    Expect(after == before ||
           (after.size() < before.size() && engine::MatchBytes(after) == SCAN_CLEAN));
    return 0;
}
