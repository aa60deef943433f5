/*
 * Percent-encodes path bytes and decodes them again without reading them as text: byte 0xFF
 * becomes %FF and returns as 0xFF.
 */
#include "ui/file_urls.h"

QUrl FileUrl(const QByteArray& path) {
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

std::optional<std::string> LocalPath(const QUrl& url) {
    if (!url.isLocalFile() ||
        (!url.host().isEmpty() && url.host() != QStringLiteral("localhost"))) {
        return std::nullopt;
    }
    // FullyEncoded keeps the escapes, so QUrl does not decode them as UTF-8.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}
