#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

// The pieces that the window's forms of a name share: reading its bytes as UTF-8 one character
// at a time, telling what must not be shown raw, and writing one byte as an escape.

struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 1;  // bytes taken: 1 for a byte that starts no valid character
    bool valid = false;
};

// The character that starts at `at` (< text.size()). Overlong forms, surrogates and truncated
// sequences are no characters.
Utf8Character NextUtf8(std::string_view text, std::size_t at);

// Whether the character must not be shown raw: a control character (C0, DEL, C1), a
// bidirectional control, which reorders the text around it, or a line or paragraph separator.
bool MustEscape(char32_t code);

// Appends `byte` as `ls -b` writes it: \a \b \t \n \v \f \r by name, any other as \ooo.
void AppendEscapedByte(QString& out, unsigned char byte);
