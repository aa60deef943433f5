#pragma once

#include <chrono>

// How often the window shows what a fast scan has changed: about two frames, fast enough to
// look live, slow enough that no control repaints or lays out again for every file.
inline constexpr std::chrono::milliseconds kDisplayInterval{20};
