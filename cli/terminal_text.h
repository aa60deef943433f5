#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Names shown on a terminal, read as characters of the user's locale (LC_CTYPE). A name can
// hold any byte but NUL; bytes that are no printable character must never reach the terminal
// raw, where they could move the cursor, hide lines or drive the terminal. The bidirectional
// controls (U+202E and its kin) count as unprintable too: they would reorder what is shown.

// The name with every byte that is no printable character escaped as `ls -b` does (\t, \n,
// \r..., otherwise \ooo in octal) and a backslash doubled, so the result is unambiguous.
std::string EscapeForTerminal(std::string_view name);

// The end of `text` that takes at most `columns` columns, with an ellipsis in front when
// something was cut; characters that cannot be printed become "?". Widths come from wcwidth,
// so wide characters count twice and nothing spills into a second row.
std::string FitFromTheEnd(std::string_view text, std::size_t columns);
