#pragma once

#include <QString>
#include <string_view>

// A path as text that, pasted into bash or zsh, names the very file: the path as it is where
// it holds nothing a shell reads specially; in single quotes where it holds such characters
// ('it'\''s'); and in ANSI-C quotes ($'...', as `ls` writes it) where it holds bytes that are no
// text (control characters, bidirectional controls, bytes that are not UTF-8), each of them as
// an octal or named escape. The text is UTF-8 for everything else, so it gives back the
// system's bytes in a UTF-8 shell.
QString ShellQuoted(std::string_view path);
