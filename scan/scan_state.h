#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include "scan/scan_window.h"

// Process-wide state of a scan, shared by the window, the worker and the cures.

// True while a scan runs; cleared by Stop, by the closing window and by the worker at its end.
// Both passes of the walk end at their next folder entry once it is cleared, and the file being
// read at its next block.
extern std::atomic<bool> g_bScanning;
// Whether the walk follows symbolic links below the chosen folder (talmoro-scan -L). Set
// before a scan starts; false by default.
extern bool g_bFollowLinks;
// The chosen folder, zero-terminated.
extern char g_szFolder[PATH_MAX];
// Files examined and files found infected. Worker thread only.
extern std::uint32_t g_wFiles;
extern std::uint32_t g_wInfected;
// Rows of folders that could not be listed: rows, but not examined files. Worker thread only.
extern std::uint32_t g_nFolderRows;
// Cure counters and the scan-time tick count, written on both threads.
extern std::atomic<std::uint32_t> g_nCured;
extern std::atomic<std::uint32_t> g_nDeleted;
extern std::atomic<std::uint32_t> g_nSeconds;
// The main window; set once before any worker exists.
extern ScanWindow* g_hDlg;
