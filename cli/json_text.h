#pragma once

#include <string>
#include <string_view>

// Pieces of JSON text for the --json output.

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF), so it can travel as a JSON string unchanged.
bool IsValidUtf8(std::string_view bytes);

// Appends `text` (valid UTF-8) as a JSON string. Besides what JSON requires, DEL and the C1
// controls are escaped too, so a line stays harmless when shown on a terminal.
void AppendJsonString(std::string& out, std::string_view text);

// Appends a path as {"text":"..."} when it is valid UTF-8, else as {"bytes":"<base64>"},
// which gives back the exact bytes.
void AppendJsonPath(std::string& out, std::string_view path);

// Standard base64 (RFC 4648) with padding.
std::string Base64(std::string_view bytes);
