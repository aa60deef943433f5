#pragma once

#include <cstddef>
#include <string_view>

// One character of UTF-8 text read from bytes that may hold anything: where a name is shown,
// quoted or written as JSON, each valid character is kept and every other byte handled alone.
struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 1;  // bytes taken: 1 for a byte that starts no valid character
    bool valid = false;
};

// The character that starts at `at` (< text.size()). Overlong forms, surrogates, values past
// U+10FFFF and truncated sequences are no characters.
inline Utf8Character NextUtf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const Utf8Character invalid{lead, 1, false};
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return invalid;
    }
    if (text.size() - at < length) {
        return invalid;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) {
            return invalid;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return invalid;
    }
    return {code, length, true};
}

// Whether `bytes` are UTF-8 text throughout.
inline bool IsUtf8Text(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Character character = NextUtf8(bytes, at);
        if (!character.valid) {
            return false;
        }
        at += character.length;
    }
    return true;
}
