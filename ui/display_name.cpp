/*
 * Turns path bytes into text one part at a time: DisplayMessage splits at line breaks, DisplayName
 * at slashes, and each part is decoded by the UTF-8 or the CP866 reader. Both readers hand each
 * character with its source bytes to AppendCharacter, where the escaping is decided. The encoding
 * is chosen for each part, so one path can mix both.
 */
#include "ui/display_name.h"

#include <string_view>

#include "bytes/utf8.h"
#include "ui/name_bytes.h"

namespace {

// CP866's upper half, one line for each row of 16 bytes from 0x80: Cyrillic letters, box
// drawing, and a few signs.
constexpr std::u16string_view kCp866Upper =
    u"АБВГДЕЖЗИЙКЛМНОП"
    u"РСТУФХЦЧШЩЪЫЬЭЮЯ"
    u"абвгдежзийклмноп"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"рстуфхцчшщъыьэюя"
    u"ЁёЄєЇїЎў°∙·√№¤■\u00A0";
static_assert(kCp866Upper.size() == 128);

// Appends the character `c` that `bytes` encode, escaped where it must be.
void AppendCharacter(QString& out, char32_t c, std::string_view bytes) {
    if (c == u'\\') {
        out += QStringLiteral("\\\\");
    } else if (MustEscape(c)) {
        // U+202E in a UTF-8 name comes out as \342\200\256, one escape for each byte.
        for (const char byte : bytes) {
            AppendEscapedByte(out, static_cast<unsigned char>(byte));
        }
    } else {
        out += QString::fromUcs4(&c, 1);
    }
}

void AppendUtf8Part(QString& out, std::string_view part) {
    for (std::size_t at = 0; at < part.size();) {
        const Utf8Character c = NextUtf8(part, at);
        AppendCharacter(out, c.code, part.substr(at, c.length));
        at += c.length;
    }
}

void AppendCp866Part(QString& out, std::string_view part) {
    for (std::size_t at = 0; at < part.size(); ++at) {
        const auto byte = static_cast<unsigned char>(part[at]);
        // The table starts at byte 0x80: 0x8F takes index 15, 'П'.
        const char32_t c = byte < 0x80 ? byte : kCp866Upper[byte - 0x80];
        AppendCharacter(out, c, part.substr(at, 1));
    }
}

}  // namespace

QString DisplayName(std::string_view path) {
    QString out;
    out.reserve(static_cast<qsizetype>(path.size()));
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // After the last slash the length is npos - start, which substr cuts to what is left.
        const std::string_view part = path.substr(start, slash - start);
        if (IsUtf8Text(part)) {
            AppendUtf8Part(out, part);
        } else {
            AppendCp866Part(out, part);
        }
        if (slash == std::string_view::npos) {
            return out;
        }
        out += u'/';
        start = slash + 1;
    }
}

QString DisplayMessage(std::string_view text) {
    QString out;
    std::size_t start = 0;
    while (true) {
        // Split first, since DisplayName would escape a line break.
        const std::size_t newline = text.find('\n', start);
        out += DisplayName(text.substr(start, newline - start));
        if (newline == std::string_view::npos) {
            return out;
        }
        out += u'\n';
        start = newline + 1;
    }
}
