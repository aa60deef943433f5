#pragma once

#include <QByteArray>
#include <QUrl>
#include <optional>
#include <string>

// File URLs and the system's path bytes, converted exactly both ways: every byte of a name that
// is not valid UTF-8 survives as a percent escape, so a URL always names the file it came from.

// The file URL of `path` (absolute, in the system's bytes).
QUrl FileUrl(const QByteArray& path);

// The path bytes of a file URL on this machine; nullopt for a URL that names no local file (a
// remote or virtual location).
std::optional<std::string> LocalPath(const QUrl& url);
