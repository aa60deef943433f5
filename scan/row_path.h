#pragma once

#include <string>
#include <string_view>

#include "scan/scan_report.h"

// What stands between an archive's path and its member's path, and between the levels of
// archives within archives. A path the walk builds never holds it, so a member's row cannot be
// taken for a file in a folder.
inline constexpr std::string_view kMemberSeparator = "//";

// A row's path as the user reads it: the file's, and for a member of an archive each level's
// path after kMemberSeparator ("games/GAME.ZIP//GAME/GAME.COM"). Bytes as stored, for the front
// end to show as it shows any file name.
std::string ShownRowPath(const ResultRow& row);
