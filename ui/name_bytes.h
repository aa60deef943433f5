#pragma once

#include <QString>

// The pieces that the window's forms of a name share: telling what must not be shown raw, and
// writing one byte as an escape.

// Whether the character must not be shown raw: a control character (C0, DEL, C1), a
// bidirectional control, which reorders the text around it, or a line or paragraph separator.
bool MustEscape(char32_t code);

// Appends `byte` as `ls -b` writes it: \a \b \t \n \v \f \r by name, any other as \ooo.
void AppendEscapedByte(QString& out, unsigned char byte);
