/*
 * Builds JSON by appending to a string the caller owns. AppendJsonPath picks the form: well-formed
 * UTF-8 goes through AppendJsonString, other bytes through Base64. AppendJsonString does not check
 * its input, so callers with arbitrary bytes must do so first.
 */
#include "cli/json_text.h"

#include <cstdint>

#include "bytes/utf8.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned value) {
    out += "\\u00";
    out += kHexDigits[(value >> 4) & 0xF];
    out += kHexDigits[value & 0xF];
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    return IsUtf8Text(bytes);
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    AppendUnicodeEscape(out, c);
                } else if (c == 0xC2 && i + 1 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                    // U+0080..U+009F, the C1 controls.
                    AppendUnicodeEscape(out, static_cast<unsigned char>(text[++i]));
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void AppendJsonPath(std::string& out, std::string_view path) {
    if (IsValidUtf8(path)) {
        out += "{\"text\":";
        AppendJsonString(out, path);
    } else {
        out += "{\"bytes\":\"";
        // The base64 alphabet holds no quote, backslash or control character, so nothing needs
        // escaping here.
        out += Base64(path);
        out += '"';
    }
    out += '}';
}

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three begun: 4 bytes give 6 / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to unsigned char keep bytes above 0x7F from turning negative. "Man" gives
        // 0x4D616E, cut into 19, 22, 5 and 46: "TWFu".
        const std::uint32_t group =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                       static_cast<unsigned char>(bytes[i + 2]));
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += kAlphabet[(group >> 6) & 0x3F];
        out += kAlphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    // The missing bytes count as zero bits, and '=' marks the absent characters: "M" gives "TQ==",
    // "Ma" gives "TWE=".
    if (rest > 0) {
        std::uint32_t group =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
        if (rest == 2) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}
