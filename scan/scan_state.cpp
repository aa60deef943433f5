/*
 * Defines the window's scan and binds each global name to one of its fields, so both names share
 * one value.
 */
#include "scan/scan_state.h"

ScanRun g_scan;

std::atomic<bool>& g_bScanning = g_scan.scanning;
std::string& g_szFolder = g_scan.folder;
std::uint32_t& g_wFiles = g_scan.files;
std::uint32_t& g_wInfected = g_scan.infected;
std::atomic<std::uint32_t>& g_nCured = g_scan.cured;
std::atomic<std::uint32_t>& g_nDeleted = g_scan.deleted;
std::atomic<std::uint32_t>& g_nSeconds = g_scan.seconds;
