#include "cli/terminal_text.h"

#include <langinfo.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// One piece of text as the terminal would show it: a printable character with its width, or
// a single byte that is none (width -1).
struct Piece {
    std::string_view bytes;
    int width;
};

// The characters that reorder the text around them on the screen (Unicode's Bidi_Control):
// counted as printable by the C library, yet a name holding U+202E shows its end reversed,
// and the line it is on can read as something else entirely.
bool IsBidiControl(wchar_t character) {
    return character == 0x061C || character == 0x200E || character == 0x200F ||
           (character >= 0x202A && character <= 0x202E) ||
           (character >= 0x2066 && character <= 0x2069);
}

std::vector<Piece> Pieces(std::string_view text) {
    std::vector<Piece> pieces;
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < text.size()) {
        wchar_t character = 0;
        std::size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
        int width = -1;
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            state = {};
            length = 1;
        } else if (length == 0) {
            length = 1;  // a NUL byte
        } else if (std::iswprint(static_cast<std::wint_t>(character)) != 0 &&
                   !IsBidiControl(character)) {
            width = wcwidth(character);
        }
        if (width < 0) {
            // Each byte of something unprintable stands alone, so each is escaped.
            for (std::size_t i = 0; i < length; ++i) {
                pieces.push_back({text.substr(at + i, 1), -1});
            }
        } else {
            pieces.push_back({text.substr(at, length), width});
        }
        at += length;
    }
    return pieces;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kNamed[] = {'a', 'b', 't', 'n', 'v', 'f', 'r'};
    out += '\\';
    if (byte >= '\a' && byte <= '\r') {
        out += kNamed[byte - '\a'];
        return;
    }
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

std::string_view Ellipsis() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? "…" : ".";
}

}  // namespace

std::string EscapeForTerminal(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const Piece& piece : Pieces(name)) {
        if (piece.width < 0) {
            AppendEscaped(out, static_cast<unsigned char>(piece.bytes.front()));
        } else if (piece.bytes == "\\") {
            out += "\\\\";
        } else {
            out += piece.bytes;
        }
    }
    return out;
}

std::string FitFromTheEnd(std::string_view text, std::size_t columns) {
    const std::vector<Piece> pieces = Pieces(text);
    const auto widthOf = [](const Piece& piece) {
        return static_cast<std::size_t>(piece.width < 0 ? 1 : piece.width);
    };
    std::size_t total = 0;
    for (const Piece& piece : pieces) {
        total += widthOf(piece);
    }
    std::size_t first = 0;
    std::string out;
    if (total > columns) {
        // Drop from the front until the rest and the ellipsis's one column fit.
        const std::size_t room = columns == 0 ? 0 : columns - 1;
        while (first < pieces.size() && total > room) {
            total -= widthOf(pieces[first++]);
        }
        if (columns > 0) {
            out = Ellipsis();
        }
    }
    for (std::size_t i = first; i < pieces.size(); ++i) {
        out += pieces[i].width < 0 ? std::string_view("?") : pieces[i].bytes;
    }
    return out;
}
