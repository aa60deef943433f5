#include "cli/path_target.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "engine/matcher.h"
#include "engine/scan_file.h"
#include "scan/scan_rows.h"

namespace {

constexpr const char* kStdinTwice = "standard input (-) is named more than once";
constexpr const char* kStdinAsList =
    "standard input cannot be both a file to scan (-) and the list (--files-from=-)";

void ScanStandardInput(ScanRun& scan) {
    int readError = 0;
    const engine::BlockReader readStdin = [&scan, &readError](std::uint8_t* dest,
                                                              std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            // A stop ends the reading at the next block, as it ends a file's.
            if (!scan.scanning.load()) {
                return -1;
            }
            const ssize_t got = read(STDIN_FILENO, dest, size);
            if (got >= 0 || errno != EINTR) {
                readError = got < 0 ? errno : 0;
                return got;
            }
        }
    };
    const int found = engine::LocateInStream(readStdin).result;
    if (found == SCAN_ACCESS_ERROR && !scan.scanning.load()) {
        return;
    }
    // Standard input that cannot be read (closed, a folder) fails as a file would.
    const ScanResult result = found == SCAN_ACCESS_ERROR
                                  ? ScanResult::Failed(NotChecked::FromErrno(readError))
                                  : ScanResult{found, {}};
    // No file and no folder stand behind the row: nothing a cure could reach again.
    ReportFile(scan, std::string(kStdinPath), result, {}, {});
}

}  // namespace

void ScanPath(ScanRun& scan, TargetScan& targets, const std::string& path) {
    if (path != kStdinPath) {
        targets.Scan(path);
        return;
    }
    targets.Finish();
    if (scan.scanning.load()) {
        ScanStandardInput(scan);
    }
}

std::string StdinConflict(const CliOptions& options) {
    const auto named = std::count(options.paths.begin(), options.paths.end(), kStdinPath);
    if (named > 1) {
        return kStdinTwice;
    }
    if (named == 1 && options.filesFrom == kStdinPath) {
        return kStdinAsList;
    }
    return {};
}

std::string ListedStdinConflict(const CliOptions& options, bool namedBefore) {
    if (options.filesFrom == kStdinPath) {
        return kStdinAsList;
    }
    return namedBefore ? kStdinTwice : std::string();
}
