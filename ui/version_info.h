#pragma once

#include "ui/version.h"

// The application's name, which is also the caption of its message boxes, and its version.
inline constexpr const char* kApplicationName = TALMORO_INTERNAL_NAME;
inline constexpr const char* kApplicationVersion = TALMORO_VERSION_DOTTED;

struct VersionString {
    const char* name;
    const char* value;
};

// The string entries of the version resource, in its order.
inline constexpr VersionString kVersionStrings[] = {
    {"CompanyName", TALMORO_COMPANY_NAME},         {"FileDescription", TALMORO_FILE_DESCRIPTION},
    {"FileVersion", TALMORO_FILE_VERSION},         {"InternalName", TALMORO_INTERNAL_NAME},
    {"LegalTrademarks", TALMORO_LEGAL_TRADEMARKS}, {"OriginalFilename", TALMORO_ORIGINAL_FILENAME},
    {"ProductName", TALMORO_PRODUCT_NAME},         {"ProductVersion", TALMORO_PRODUCT_VERSION},
};
