#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

// Whether `text` ends in `lowerSuffix`, ignoring the case of ASCII letters only: names are the
// system's bytes, in whatever encoding, and only ".exe" and ".com" are ever compared.
inline bool EndsWithAsciiCaseless(std::string_view text, std::string_view lowerSuffix) {
    if (text.size() < lowerSuffix.size()) {
        return false;
    }
    text.remove_prefix(text.size() - lowerSuffix.size());
    return std::equal(text.begin(), text.end(), lowerSuffix.begin(), [](char c, char want) {
        return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == want;
    });
}

}  // namespace platform
