#pragma once

#include "ui/version.h"

// The application's name, which is also the caption of its message boxes, and its version.
inline constexpr const char* kApplicationName = TALMORO_INTERNAL_NAME;
inline constexpr const char* kApplicationVersion = TALMORO_VERSION;
