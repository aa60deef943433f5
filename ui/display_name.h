#pragma once

#include <QString>
#include <string_view>

// Paths shown in the window. A name is the user's data and can hold any byte but NUL and '/':
// shown raw, a newline would cut it, ESC and BEL would show as boxes, and a right-to-left
// override would make "rlo-\u202Etxt.com" read as a harmless "rlo-moc.txt".
//
// Each part of a path between slashes is read as UTF-8 where it is valid UTF-8 and otherwise as
// CP866, the code page of Russian DOS media, where every byte is a character: a name copied
// from such a disk reads as its Cyrillic letters instead of replacement boxes. The shown text
// is for the eye only: the rows keep the system's bytes for every file operation.
//
// What cannot be read on a line is escaped as the command line escapes it on a terminal: the
// control characters and the bidirectional controls as their bytes (\n, \t..., otherwise \ooo
// in octal), and a backslash doubled, so that the escaped text names one name only.
QString DisplayName(std::string_view path);

// `text` (UTF-8 text that quotes paths, such as a question of the scan) with the paths it holds
// shown as DisplayName shows them, its own line breaks kept.
QString DisplayMessage(std::string_view text);
