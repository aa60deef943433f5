#include "scan/scan_state.h"

std::atomic<bool> g_bScanning{false};
bool g_bFollowLinks = false;
char g_szFolder[PATH_MAX] = {};
std::uint32_t g_wFiles = 0;
std::uint32_t g_nFolderRows = 0;
std::uint32_t g_wInfected = 0;
std::atomic<std::uint32_t> g_nCured{0};
std::atomic<std::uint32_t> g_nDeleted{0};
std::atomic<std::uint32_t> g_nSeconds{0};
ScanWindow* g_hDlg = nullptr;
