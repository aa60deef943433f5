// JSON text and names on a terminal, as talmoro-scan writes them.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "cli/json_text.h"
#include "cli/terminal_text.h"

namespace {

// Pins down exact output bytes for two groups of helpers: UTF-8 checking, Base64 and JSON writing
// on one side, escaping and fitting names for a terminal on the other. The JSON tests set no
// locale. The terminal tests depend on LC_CTYPE, which is state of the whole process, so their
// fixture sets it before each test and puts "C" back afterwards.
TEST(JsonTextTest, Utf8ValidityFollowsTheStandard) {
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii", true},
        {"Проверено", true},
        {"\xF0\x9F\x98\x80", true},   // U+1F600, four bytes
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\xAF", false},      // overlong "/"
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xD0", false},              // cut short
        {"a\x80z", false},            // a lone continuation byte
        {"\xFF", false},
        {"\xE2\x82", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

// The test vectors of RFC 4648.
TEST(JsonTextTest, Base64MatchesTheRfcVectors) {
    EXPECT_EQ(Base64(""), "");
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    EXPECT_EQ(Base64("foob"), "Zm9vYg==");
    EXPECT_EQ(Base64("fooba"), "Zm9vYmE=");
    EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
    // The explicit length keeps the trailing NUL, which a plain literal would lose. FF FE 00
    // splits into the six-bit values 63, 63, 56 and 0, hence "//4A".
    EXPECT_EQ(Base64(std::string("\xFF\xFE\x00", 3)), "//4A");
}

TEST(JsonTextTest, StringsEscapeWhatJsonNeedsAndTerminalControls) {
    std::string out;
    // The NUL is added as a char because a literal converted to std::string would end at it.
    // U+0085 must come out escaped, while U+00A0, just past the C1 controls, stays as its two
    // bytes.
    AppendJsonString(out, std::string("q\"b\\t\tn\nr\rnul") + '\0' + "\x1f\x7f\xC2\x85\xC2\xA0й");
    EXPECT_EQ(out, R"("q\"b\\t\tn\nr\rnul\u0000\u001f\u007f\u0085)"
                   "\xC2\xA0й\"");
}

TEST(JsonTextTest, PathsAreTextWhenUtf8AndBytesOtherwise) {
    std::string text;
    AppendJsonPath(text, "/d/é.exe");
    EXPECT_EQ(text, R"({"text":"/d/é.exe"})");
    std::string bytes;
    AppendJsonPath(bytes, "/d/\xE9.exe");
    // E9 opens a three-byte sequence but "." follows, so the path is not UTF-8 and goes out under
    // the "bytes" key as Base64.
    EXPECT_EQ(bytes, R"({"bytes":")" + Base64("/d/\xE9.exe") + "\"}");
}

class TerminalTextTest : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so a system without C.UTF-8 reports
    // the missing locale and not a string of wrong escapes.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(TerminalTextTest, EscapesEveryByteThatIsNoPrintableCharacter) {
    EXPECT_EQ(EscapeForTerminal("plain name.exe"), "plain name.exe");
    EXPECT_EQ(EscapeForTerminal("Ünï 日本"), "Ünï 日本");
    EXPECT_EQ(EscapeForTerminal("a\tb\nc\rd\ae\bf\vg\fh"), "a\\tb\\nc\\rd\\ae\\bf\\vg\\fh");
    EXPECT_EQ(EscapeForTerminal("\x1b[2J\x7f"), "\\033[2J\\177");
    // The backslash is doubled so that a name holding the four characters \033 stays distinct from
    // an escaped ESC byte.
    EXPECT_EQ(EscapeForTerminal("back\\slash"), "back\\\\slash");
    EXPECT_EQ(EscapeForTerminal("\xC0\xFF"), "\\300\\377");
    EXPECT_EQ(EscapeForTerminal("c1\xC2\x9B"), "c1\\302\\233");  // U+009B, a control
    EXPECT_EQ(EscapeForTerminal("cut\xD0"), "cut\\320");
}

// The bidirectional controls reorder what follows them: "a<U+202E>moc.exe" reads as
// "aexe.com". They are printable to the C library, and escaped all the same; the progress line
// shows each of their bytes as "?".
TEST_F(TerminalTextTest, EscapesTheBidirectionalControls) {
    const struct {
        const char* what;
        std::string text;
        std::string escaped;
        std::string fitted;
    } cases[] = {
        {"U+202E", "a\xE2\x80\xAEmoc.exe", "a\\342\\200\\256moc.exe", "a???moc.exe"},
        {"U+202A", "\xE2\x80\xAA", "\\342\\200\\252", "???"},
        {"U+200E", "\xE2\x80\x8E", "\\342\\200\\216", "???"},
        {"U+200F", "\xE2\x80\x8F", "\\342\\200\\217", "???"},
        {"U+2066", "\xE2\x81\xA6", "\\342\\201\\246", "???"},
        {"U+2069", "\xE2\x81\xA9", "\\342\\201\\251", "???"},
        {"U+061C", "\xD8\x9C", "\\330\\234", "??"},
        // Their neighbours in the tables stay as they are.
        {"U+2010", "\xE2\x80\x90", "\xE2\x80\x90", "\xE2\x80\x90"},
        {"U+2070", "\xE2\x81\xB0", "\xE2\x81\xB0", "\xE2\x81\xB0"},
        {"Arabic letters", "\xD8\xB9\xD8\xB1\xD8\xA8", "\xD8\xB9\xD8\xB1\xD8\xA8",
         "\xD8\xB9\xD8\xB1\xD8\xA8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EscapeForTerminal(c.text), c.escaped);
        // 40 columns is wider than each text in the table, so nothing is cut and only the "?"
        // replacement shows.
        EXPECT_EQ(FitFromTheEnd(c.text, 40), c.fitted);
    }
}

TEST_F(TerminalTextTest, OutsideAUtf8LocaleEveryNonAsciiByteIsEscaped) {
    // Overrides the locale set by the fixture; Ü is then just the bytes C3 9C, octal 303 and 234.
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(EscapeForTerminal("Ü\t"), "\\303\\234\\t");
}

// The ellipsis counts as one column of the limit. At 9, "…/日本語" takes 8 and the next wide
// character needs 2, so one column stays unused; at 10 it fits. At 0 not even the ellipsis is
// written.
TEST_F(TerminalTextTest, FitsTheEndByDisplayWidth) {
    const struct {
        std::string text;
        std::size_t columns;
        std::string fitted;
    } cases[] = {
        {"/short", 10, "/short"},
        {"/exactly10", 10, "/exactly10"},
        {"/a/longer/path", 8, "…er/path"},
        {"/日本語/日本語", 8, "…/日本語"},  // seven columns: a wide character does not fit half
        {"/日本語/日本語", 9, "…/日本語"},
        {"/日本語/日本語", 10, "…語/日本語"},
        {"/x\x1b[2Jy", 20, "/x?[2Jy"},
        {"\xC0z", 5, "?z"},
        {"abc", 1, "…"},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        // The width is part of the label because the same text is tried at several widths.
        SCOPED_TRACE(c.text + " in " + std::to_string(c.columns));
        EXPECT_EQ(FitFromTheEnd(c.text, c.columns), c.fitted);
    }
}

}  // namespace
