/*
 * Turns a path into shell text in two passes: the first decodes every character to choose the
 * lightest quoting that works, and the second runs only for ANSI-C quoting, building the result
 * piece by piece.
 */
#include "ui/shell_quote.h"

#include "bytes/utf8.h"
#include "ui/name_bytes.h"

namespace {

// Characters a shell takes as they are in a word, wherever they stand in it.
bool IsPlain(char32_t code) {
    if (code >= 0x80) {
        return true;  // the shell passes other characters of the locale on as they are
    }
    const auto c = static_cast<char>(code);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("/._-+,:@%").contains(c);
}

}  // namespace

QString ShellQuoted(std::string_view path) {
    // An empty path is not plain but still counts as text, so it comes out as '' and remains a
    // word.
    bool plain = !path.empty();
    bool text = true;
    for (std::size_t at = 0; at < path.size();) {
        const Utf8Character c = NextUtf8(path, at);
        text = text && c.valid && !MustEscape(c.code);
        plain = plain && text && IsPlain(c.code);
        at += c.length;
    }
    // Decoding replaces invalid bytes, so this string is used only while `text` holds.
    const QString whole = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (plain) {
        return whole;
    }
    if (text) {
        QString quoted = whole;
        // Backslash is literal inside single quotes, so each quote closes the string, adds an
        // escaped quote and reopens it.
        return u'\'' + quoted.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    }
    QString quoted = QStringLiteral("$'");
    for (std::size_t at = 0; at < path.size();) {
        const Utf8Character c = NextUtf8(path, at);
        if (!c.valid || MustEscape(c.code)) {
            for (std::size_t i = 0; i < c.length; ++i) {
                AppendEscapedByte(quoted, static_cast<unsigned char>(path[at + i]));
            }
        } else if (c.code == u'\'' || c.code == u'\\') {
            quoted += u'\\';
            quoted += QChar(c.code);
        } else {
            quoted += QString::fromUtf8(path.data() + at, static_cast<qsizetype>(c.length));
        }
        at += c.length;
    }
    return quoted + u'\'';
}
