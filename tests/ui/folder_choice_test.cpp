#include <gtest/gtest.h>

#include "ui/message_box_prompter.h"

namespace {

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
        {"smb://server/share/games", std::string()},  // no file-system path
        {"trash:/", std::string()},
    };
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(FolderChoice(QUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
    }
}

}  // namespace
