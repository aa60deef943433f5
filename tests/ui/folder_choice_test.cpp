/*
 * Checks the conversion between URLs and path bytes in both directions, with names that are not
 * valid UTF-8 among the cases.
 */
#include <gtest/gtest.h>

#include "ui/file_urls.h"
#include "ui/message_box_prompter.h"

namespace {

// `expected` tells three outcomes apart: nullopt for no choice, an empty string for a choice
// without a local path, and otherwise the path's bytes.
struct ChoiceCase {
    const char* url;
    std::optional<std::string> expected;
};

TEST(FolderChoiceTest, UrlBecomesPathBytes) {
    const ChoiceCase cases[] = {
        {"", std::nullopt},  // cancelled
        {"file:///home/user/games", std::string("/home/user/games")},
        {"file:///", std::string("/")},
        {"file:///tmp/caf%C3%A9", std::string("/tmp/caf\xC3\xA9")},
        {"file:///tmp/old%FFname", std::string("/tmp/old\xFFname")},  // not UTF-8: kept
        {"file://server/share", std::string()},                       // another machine's
        {"smb://server/share/games", std::string()},                  // no file-system path
        {"trash:/", std::string()},
    };
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(FolderChoice(QUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
    }
}

// Folders go to the desktop as URLs that name exactly their bytes.
TEST(FolderChoiceTest, FileUrlsKeepEveryByte) {
    // Unescaped, "#" and "?" would start a fragment or a query and cut the path short.
    for (const char* path :
         {"/", "/home/user/games", "/tmp/a b#c?d%e", "/tmp/old\xFFname", "/tmp/caf\xC3\xA9"}) {
        const QUrl url = FileUrl(QByteArray(path));
        EXPECT_TRUE(url.isLocalFile()) << path;
        EXPECT_EQ(LocalPath(url), std::string(path)) << url.toEncoded().toStdString();
    }
    // The round trip alone would pass with any encoding the two functions share; this pins the
    // byte 0xFF to "%FF".
    EXPECT_EQ(FileUrl("/tmp/old\xFFname").toEncoded(), "file:///tmp/old%FFname");
}

}  // namespace
