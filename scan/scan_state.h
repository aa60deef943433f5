#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "scan/scan_run.h"

// The scan of the main window, and its fields under the names the window's code knows them by.
extern ScanRun g_scan;

extern std::atomic<bool>& g_bScanning;
extern std::string& g_szFolder;
extern std::uint32_t& g_wFiles;
extern std::uint32_t& g_wInfected;
extern std::atomic<std::uint32_t>& g_nCured;
extern std::atomic<std::uint32_t>& g_nDeleted;
extern std::atomic<std::uint32_t>& g_nSeconds;
