// Names as the window shows them and as it copies them: escaped where they cannot be read on a
// line, CP866 where they are no UTF-8, and quoted so that a shell gets the very bytes back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ui/display_name.h"
#include "ui/shell_quote.h"

namespace {

TEST(DisplayNameTest, EscapesWhatCannotBeReadOnALine) {
    const std::pair<std::string, QString> cases[] = {
        {"/games/doom.exe", "/games/doom.exe"},
        {"/Игры/дум.exe", "/Игры/дум.exe"},
        // A right-to-left override would make the name read "rlo-moc.txt".
        {"/rlo-\u202Etxt.com", "/rlo-\\342\\200\\256txt.com"},
        {"/a\nb.exe", "/a\\nb.exe"},
        {"/\x1b[31mred\a.exe", "/\\033[31mred\\a.exe"},
        {"/tab\there\x7f.exe", "/tab\\there\\177.exe"},
        {"/c1-\u0085.exe", "/c1-\\302\\205.exe"},
        {"/line\u2028break.exe", "/line\\342\\200\\250break.exe"},
        // Doubled, so that "\n" in a name never reads as an escaped newline.
        {"/back\\nslash.exe", "/back\\\\nslash.exe"},
        {"/emoji-\U0001F600.exe", "/emoji-\U0001F600.exe"},
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(DisplayName(bytes), shown) << bytes;
    }
}

// Each name of the path is read on its own: a folder in UTF-8 stays readable beside a file
// name that came from a DOS disk.
TEST(DisplayNameTest, NamesThatAreNoUtf8ReadAsCp866) {
    const std::pair<std::string, QString> cases[] = {
        {"/Загрузки/\x88\x83\x90\x80.EXE", "/Загрузки/ИГРА.EXE"},
        {"/\xAF\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xA0/a.com", "/программа/a.com"},
        {"/\xF0\xF1\xFC.com", "/Ёё№.com"},
        // Controls stay escaped in a CP866 name too.
        {"/\x8F\x01.com", "/П\\001.com"},
        // A truncated, overlong or surrogate sequence is no UTF-8.
        {"/\xD0.com", "/╨.com"},
        {"/\xC0\xAF.com", "/└п.com"},
        {"/\xED\xA0\x80.com", "/эаА.com"},
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(DisplayName(bytes), shown) << bytes;
    }
}

// The table agrees with the C library's converter on every byte of the upper half.
TEST(DisplayNameTest, Cp866TableAgreesWithIconv) {
    iconv_t converter = iconv_open("UTF-8", "CP866");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char in = static_cast<char>(byte);
        char out[8] = {};
        char* inAt = &in;
        char* outAt = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof(out);
        ASSERT_NE(iconv(converter, &inAt, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1));
        // "x" + byte is no UTF-8 for any byte of the upper half, so the name is read as CP866.
        EXPECT_EQ(DisplayName(std::string("x") + in), "x" + QString::fromUtf8(out)) << byte;
    }
    iconv_close(converter);
}

// Questions of the scan keep their lines; the paths in them are shown as in the list.
TEST(DisplayNameTest, MessagesKeepTheirLinesAndShowThePathsTheyQuote) {
    EXPECT_EQ(DisplayMessage("Файл заражен.\nФайл: /\x88\x83\x90\x80/\u202E.com"),
              "Файл заражен.\nФайл: /ИГРА/\\342\\200\\256.com");
}

TEST(ShellQuotedTest, QuotesOnlyWhereAShellWouldReadTheNameOtherwise) {
    const std::pair<std::string, QString> cases[] = {
        {"/games/doom-2_v1.9+x,y:z@w%.exe", "/games/doom-2_v1.9+x,y:z@w%.exe"},
        {"/Игры/дум.exe", "/Игры/дум.exe"},
        {"/a b/c.com", "'/a b/c.com'"},
        {"/it's/$HOME;*.exe", "'/it'\\''s/$HOME;*.exe'"},
        {"/~user.exe", "'/~user.exe'"},
        {"/a\nb's\\.exe", "$'/a\\nb\\'s\\\\.exe'"},
        {"/rlo-\u202Etxt.com", "$'/rlo-\\342\\200\\256txt.com'"},
        {"/Игры/\x88\x83\x90\x80.EXE", "$'/Игры/\\210\\203\\220\\200.EXE'"},
        {"", "''"},
    };
    for (const auto& [bytes, quoted] : cases) {
        EXPECT_EQ(ShellQuoted(bytes), quoted) << bytes;
    }
}

// What `bash -c script` prints. Started with posix_spawn rather than Qt's process class: after
// that class had started a child, ThreadSanitizer no longer saw this process's main thread take
// its locks, and reported races in later tests on data only ever used under a lock.
std::string BashOutput(const std::string& script) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string bash = "bash";
    std::string dashC = "-c";
    std::string text = script;
    char* argv[] = {bash.data(), dashC.data(), text.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "bash", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string printed;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0) {
            printed.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    if (spawned != 0) {
        ADD_FAILURE() << "bash: " << std::strerror(spawned);
        return {};
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "bash ended with " << status;
    return printed;
}

// What is copied, pasted into bash, gives back the path's bytes exactly.
TEST(ShellQuotedTest, BashReadsTheQuotedFormBackAsThePathsBytes) {
    std::string every;
    for (int byte = 1; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    const std::string paths[] = {
        "/a b/it's \"quoted\" $(rm -rf ~) `x` *?[a] \\ \t\n.exe",
        "/Загрузки/\x88\x83\x90\x80\u202E.com",
        "/\xF0\x9F\x98\x80/\xED\xA0\x80\xC0\xAF\xFF\x7F\x1B.exe",
        every,
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(BashOutput("printf %s " + ShellQuoted(path).toStdString()), path);
    }
}

}  // namespace
