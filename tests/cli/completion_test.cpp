// The bash completion that ships with talmoro-scan offers what its --help describes.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/cli/scanner_process.h"

namespace {

using namespace cli_testing;

// `text` as one word of sh.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The words bash's completion offers for `line` (the last word being completed), one a line.
std::string Offered(const std::string& words, int current) {
    const std::string script = std::string("source '") + TALMORO_BASH_COMPLETION_PATH +
                               "' && COMP_WORDS=(" + words +
                               ") && COMP_CWORD=" + std::to_string(current) +
                               " && _talmoro_scan && printf '%s\\n' \"${COMPREPLY[@]}\"";
    FILE* const bash = popen(("bash -c " + Quoted(script)).c_str(), "r");
    if (bash == nullptr) {
        ADD_FAILURE() << "no bash";
        return {};
    }
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, bash)) > 0;) {
        out.append(buffer, got);
    }
    EXPECT_EQ(pclose(bash), 0) << out;
    return out;
}

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.insert(line);
    }
    return lines;
}

// Every long option of --help, spelt with its "=" where it takes a value, is offered after
// "--", and nothing else is.
TEST(CompletionTest, OffersEveryLongOptionOfTheHelp) {
    const std::string help = RunScanner({"--help"}).out;
    std::set<std::string> described;
    // An option's own line: indented, after its short form if it has one.
    const std::regex optionLine(R"(^ +(?:-[0-9A-Za-z], )?(--[a-z][a-z-]*=?))");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (std::smatch match; std::regex_search(line, match, optionLine)) {
            described.insert(match[1]);
        }
    }
    ASSERT_GT(described.size(), 10u) << help;
    EXPECT_EQ(Lines(Offered("talmoro-scan --", 1)), described);
}

// After an option that takes a value, the value is completed: the usual folder names to
// exclude, and nothing for an id of the quarantine.
TEST(CompletionTest, CompletesTheValuesOfOptions) {
    EXPECT_EQ(Offered("talmoro-scan --exclude-dir = .s", 3), ".snapshot\n");
    EXPECT_EQ(Offered("talmoro-scan --exclude-dir @", 2), "@eaDir\n");
    EXPECT_EQ(Offered("talmoro-scan --restore =", 2), "\n");
}

}  // namespace
