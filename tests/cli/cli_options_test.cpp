// Reading the command line of talmoro-scan.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace {

// Checks how command-line arguments become options, paths or an error text. Each test hands its
// arguments to Parse, which puts the program name in front, lays them out as a C argv and returns
// the parser's result. Tests of accepted input first assert an empty error, then look at the
// options; the last table expects exact error texts. The argument strings die when Parse returns,
// so the result has to own whatever text it keeps.
ParsedCommandLine Parse(std::vector<std::string> args) {
    // Goes in before any pointer is taken: an insert after the loop could move the strings and
    // leave argv dangling.
    args.insert(args.begin(), "talmoro-scan");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // A C argv ends with a null pointer that argc does not count: for {"a"} argc is 2 and argv
    // holds three pointers.
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

TEST(CliOptionsTest, OptionsInAnyOrderAndClusters) {
    // The cluster -iq0L stands for -i, -q, -0 and -L, and it sits between the two paths to show
    // that options need not come first.
    const ParsedCommandLine parsed =
        Parse({"a", "-iq0L", "b", "--no-summary", "--json", "--cure", "--files-from=list"});
    ASSERT_EQ(parsed.error, "");
    const CliOptions& o = parsed.options;
    EXPECT_TRUE(o.infectedOnly && o.quiet && o.nullSeparated && o.followLinks && o.noSummary &&
                o.cure);
    EXPECT_EQ(o.format, OutputFormat::Json);  // --json wins over -0 for the output
    EXPECT_EQ(o.filesFrom, "list");
    EXPECT_EQ(o.paths, (std::vector<std::string>{"a", "b"}));
}

TEST(CliOptionsTest, LongFormsAndValues) {
    const ParsedCommandLine parsed = Parse({"--infected", "--quiet", "--null", "--follow-links",
                                            "--files-from", "-", "--help", "--version"});
    ASSERT_EQ(parsed.error, "");
    const CliOptions& o = parsed.options;
    EXPECT_TRUE(o.infectedOnly && o.quiet && o.nullSeparated && o.followLinks && o.help &&
                o.version);
    // Without --json, --null also picks the output format.
    EXPECT_EQ(o.format, OutputFormat::Null);
    // The word after --files-from is its value even though it starts with a dash, so it does not
    // turn up among the paths.
    EXPECT_EQ(o.filesFrom, "-");
    EXPECT_TRUE(o.paths.empty());
}

// Options for long runs over big shares: each --exclude-dir adds a pattern, in order.
TEST(CliOptionsTest, WalkAndOutputOptionsForLongRuns) {
    const ParsedCommandLine parsed =
        Parse({"-x", "--exclude-dir=.snapshot", "a", "--exclude-dir", "@eaDir", "--line-buffered"});
    ASSERT_EQ(parsed.error, "");
    const CliOptions& o = parsed.options;
    EXPECT_TRUE(o.oneFileSystem && o.lineBuffered);
    // Both spellings count, the value after "=" and the value as the next word.
    EXPECT_EQ(o.excludedFolders, (std::vector<std::string>{".snapshot", "@eaDir"}));
    EXPECT_TRUE(Parse({"--one-file-system", "a"}).options.oneFileSystem);
    EXPECT_FALSE(Parse({"a"}).options.oneFileSystem || Parse({"a"}).options.lineBuffered);
}

TEST(CliOptionsTest, QuarantineActionsNeedNoPath) {
    // Repeating the same action is accepted, while two different ones are an error, as the table
    // in ErrorsNameTheOption shows.
    const struct {
        std::vector<std::string> args;
        QuarantineAction action;
    } cases[] = {
        {{"--quarantine", "--quarantine"}, QuarantineAction::List},
        {{"--restore", "123-abc"}, QuarantineAction::Restore},
        {{"--purge", "--quarantine-dir=q"}, QuarantineAction::Purge},
    };
    for (const auto& c : cases) {
        // Needs at least one argument in each case, since front() of an empty vector is undefined.
        SCOPED_TRACE(c.args.front());
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.quarantineAction, c.action);
    }
    EXPECT_EQ(Parse({"--restore", "123-abc"}).options.restore, "123-abc");
    EXPECT_EQ(Parse({"--purge", "--quarantine-dir=q"}).options.quarantineDir, "q");
    EXPECT_TRUE(Parse({"--cure", "--no-quarantine", "a"}).options.noQuarantine);
}

TEST(CliOptionsTest, DoubleDashEndsTheOptions) {
    const ParsedCommandLine parsed = Parse({"-i", "--", "-q", "--json", "-"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.options.quiet);
    EXPECT_EQ(parsed.options.format, OutputFormat::Text);
    // The "--" itself is no path; what follows it is kept as written and in order.
    EXPECT_EQ(parsed.options.paths, (std::vector<std::string>{"-q", "--json", "-"}));
}

TEST(CliOptionsTest, ErrorsNameTheOption) {
    // In a cluster only the unknown letter is named, so -iz gives -z, and an unknown long option
    // is named without its value, so --bogus=3 gives --bogus.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--bogus", "a"}, "unknown option --bogus"},
        {{"--bogus=3", "a"}, "unknown option --bogus"},
        {{"-iz", "a"}, "unknown option -z"},
        {{"a", "--files-from"}, "option --files-from needs a value"},
        {{"--files-from=", "a"}, "option --files-from needs a file name"},
        {{"--json=yes", "a"}, "option --json takes no value"},
        {{"--infected=1", "a"}, "option --infected takes no value"},
        {{"--cure", "-zi", "a"}, "unknown option -z"},
        {{}, "no path given"},
        {{"-i", "--"}, "no path given"},
        {{"--quarantine-dir=", "a"}, "option --quarantine-dir needs a folder"},
        {{"--restore="}, "option --restore needs an id or a path"},
        {{"--quarantine", "--purge"},
         "options --quarantine, --restore and --purge go one at a time"},
        {{"--purge", "a"}, "options --quarantine, --restore and --purge take no path to scan"},
        {{"--restore=x", "--files-from=list"},
         "options --quarantine, --restore and --purge take no path to scan"},
        {{"--no-quarantine", "--quarantine-dir=q", "a"},
         "option --no-quarantine goes with no other quarantine option"},
        {{"--no-quarantine", "--quarantine"},
         "option --no-quarantine goes with no other quarantine option"},
        {{"--purge=1"}, "option --purge takes no value"},
        {{"--exclude-dir=", "a"}, "option --exclude-dir needs a pattern"},
        {{"a", "--exclude-dir"}, "option --exclude-dir needs a value"},
        {{"--one-file-system=yes", "a"}, "option --one-file-system takes no value"},
    };
    for (const auto& c : cases) {
        // Traced by the error text, because one case has no arguments to name it by.
        SCOPED_TRACE(c.error);
        EXPECT_EQ(Parse(c.args).error, c.error);
    }
}

}  // namespace
