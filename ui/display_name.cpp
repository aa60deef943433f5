#include "ui/display_name.h"

#include <array>

#include "ui/name_bytes.h"

namespace {

// CP866's upper half: Cyrillic letters, box drawing, and a few signs.
constexpr std::array<char16_t, 128> kCp866Upper = {
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ж', u'З', u'И', u'Й', u'К', u'Л', u'М', u'Н', u'О',
    u'П', u'Р', u'С', u'Т', u'У', u'Ф', u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э',
    u'Ю', u'Я', u'а', u'б', u'в', u'г', u'д', u'е', u'ж', u'з', u'и', u'й', u'к', u'л', u'м',
    u'н', u'о', u'п', u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗',
    u'╝', u'╜', u'╛', u'┐', u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩',
    u'╦', u'╠', u'═', u'╬', u'╧', u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘',
    u'┌', u'█', u'▄', u'▌', u'▐', u'▀', u'р', u'с', u'т', u'у', u'ф', u'х', u'ц', u'ч', u'ш',
    u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я', u'Ё', u'ё', u'Є', u'є', u'Ї', u'ї', u'Ў', u'ў',
    u'°', u'∙', u'·', u'√', u'№', u'¤', u'■', u'\u00A0',
};

// Appends the character `c` that `bytes` encode, escaped where it must be.
void AppendCharacter(QString& out, char32_t c, std::string_view bytes) {
    if (c == u'\\') {
        out += QStringLiteral("\\\\");
    } else if (MustEscape(c)) {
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
        const char32_t c = byte < 0x80 ? byte : kCp866Upper[byte - 0x80];
        AppendCharacter(out, c, part.substr(at, 1));
    }
}

bool IsUtf8(std::string_view part) {
    for (std::size_t at = 0; at < part.size();) {
        const Utf8Character c = NextUtf8(part, at);
        if (!c.valid) {
            return false;
        }
        at += c.length;
    }
    return true;
}

}  // namespace

QString DisplayName(std::string_view path) {
    QString out;
    out.reserve(static_cast<qsizetype>(path.size()));
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash - start);
        if (IsUtf8(part)) {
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
        const std::size_t newline = text.find('\n', start);
        out += DisplayName(text.substr(start, newline - start));
        if (newline == std::string_view::npos) {
            return out;
        }
        out += u'\n';
        start = newline + 1;
    }
}
