#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/scan_helper.h"
#include "inside/archive_scan.h"
#include "platform/file_id.h"
#include "scan/scan_hold.h"
#include "scan/scan_report.h"
#include "scan/window_requests.h"

// One scan: its flags, its folder, its counters, the hold of the Stop question, and where it
// reports. The walk, the worker and the cures are functions that take it. The window runs one
// (g_scan), the command line its own; two scans can run at once, each on its own thread.
struct ScanRun {
    ScanRun() = default;
    // A scan that reports to `reportTo` and asks `askWindow` (null: nobody can be asked).
    explicit ScanRun(ScanReport* reportTo, WindowRequests* askWindow = nullptr)
        : report(reportTo), window(askWindow) {}

    // True while the scan runs; cleared by Stop, by the closing window or a stop signal, and by
    // the worker at its end. Both passes of the walk end at their next folder entry once it is
    // cleared, and the file being read at its next block.
    std::atomic<bool> scanning{false};
    // Whether the walk follows symbolic links below the chosen folder (talmoro-scan -L). Set
    // before the scan starts.
    bool followLinks = false;
    // Folders below the chosen one that the walk leaves out, unlisted and uncounted: those whose
    // name matches one of these shell patterns (fnmatch), and with `oneFileSystem` those on
    // another file system than the chosen folder (talmoro-scan --exclude-dir, -x; the window
    // sets neither). Set before the scan starts.
    std::vector<std::string> excludedFolders;
    bool oneFileSystem = false;
    // Whether files named as archives are opened and their program members matched, in the same
    // walk (talmoro-scan --no-archives clears it; the window always looks inside), and what one
    // archive may cost. Set before the scan starts.
    bool archives = true;
    inside::ArchiveLimits archiveLimits;
    // How many threads match the files of a folder's walk at once, the walking one among them;
    // 0: one for each processor the scan may run on. Rows come in walk order whatever the
    // number. Set before the scan starts.
    unsigned scanThreads = 0;
    // The number of threads that scanThreads sets.
    unsigned Threads() const;
    // The chosen folder of the window's scan.
    std::string folder;
    // The folder that a cure moves the files it deletes into; none: they are removed for good.
    // Set before the scan starts.
    std::optional<std::string> quarantine;
    // Files and archive members examined, and those found infected. Worker thread only.
    std::uint32_t files = 0;
    std::uint32_t infected = 0;
    // Rows that no counter counts: folders that could not be listed, archives and members that
    // could not be checked. Worker thread only.
    std::uint32_t uncountedRows = 0;
    // The progress position: programs and archives done. The counting pass counts an archive as
    // one, without opening it. Worker thread only.
    std::uint32_t walked = 0;
    // Cure counters and the scan-time tick count, written on both threads.
    std::atomic<std::uint32_t> cured{0};
    std::atomic<std::uint32_t> deleted{0};
    std::atomic<std::uint32_t> seconds{0};
    // Holds the worker while the Stop question is up.
    ScanHold hold;
    // Matches parts of a large file beside the worker.
    engine::ScanHelper helper;
    // Where the scan and its cures report; set before the scan starts.
    ScanReport* report = nullptr;
    // What the Check button and the cure request ask; null where nobody can be asked.
    WindowRequests* window = nullptr;

    // The report as the worker reaches it: only once the Stop question's hold is released.
    ScanReport& Report() {
        hold.WaitWhileHeld();
        return *report;
    }

    // The rows found infected so far, in row order. The worker adds to them while the interface
    // thread reads them.
    void AddInfectedRow(RowRef row);
    std::vector<RowRef> InfectedRows() const;
    // Those rows of the file `id` (the walk can list one file under several paths).
    std::vector<RowRef> InfectedRowsOf(const platform::FileId& id) const;
    // A new scan: no rows, all counters 0.
    void Reset();

  private:
    mutable std::mutex infectedRowsMutex_;
    std::vector<RowRef> infectedRows_;
};
