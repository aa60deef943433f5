/*
 * Tells by code point which characters need escaping and spells single bytes as backslash escapes;
 * the two functions share no state.
 */
#include "ui/name_bytes.h"

bool MustEscape(char32_t code) {
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    const bool bidi = code == 0x061C || code == 0x200E || code == 0x200F ||
                      (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    const bool lineBreak = code == 0x2028 || code == 0x2029;
    return control || bidi || lineBreak;
}

void AppendEscapedByte(QString& out, unsigned char byte) {
    static constexpr char kNamed[] = {'a', 'b', 't', 'n', 'v', 'f', 'r'};
    out += u'\\';
    // These seven codes run from 7 to 13: \n is 10, index 3, so 'n'.
    if (byte >= '\a' && byte <= '\r') {
        out += QLatin1Char(kNamed[byte - '\a']);
        return;
    }
    // Octal, high bits first: 0x1B gives 033.
    out += QLatin1Char(static_cast<char>('0' + (byte >> 6)));
    out += QLatin1Char(static_cast<char>('0' + ((byte >> 3) & 7)));
    out += QLatin1Char(static_cast<char>('0' + (byte & 7)));
}
