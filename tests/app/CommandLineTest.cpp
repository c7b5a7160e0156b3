/*
 * Checks how a start-up line becomes RunOptions, without starting the application. The table cases
 * go through parse, which splits the line with splitCommandLine and hands the words to
 * parseRunOptions, so a quirk of the splitting shows in the options as well. The tables cover
 * defaults, limits and repeated options, and a failed check prints its line.
 */
#include "app/core/CommandLine.h"

#include <gtest/gtest.h>

using namespace cindral::shell;

namespace
{
RunOptions parse (const char* parameters)
{
    return parseRunOptions (splitCommandLine (parameters));
}
} // namespace

TEST (CommandLine, SplitsOnBlanksKeepsQuotedTextAndEmptyWords)
{
    // Each blank ends a word, so the two blanks before the 5 leave an empty word between them. The
    // tab splits like a blank, and the quotes stay on the path.
    const auto tokens = splitCommandLine ("--shot \"/tmp/a b.png\"  5\t--demo");
    ASSERT_EQ (tokens.size(), 5);
    EXPECT_EQ (tokens[0], "--shot");
    EXPECT_EQ (tokens[1], "\"/tmp/a b.png\"");
    EXPECT_EQ (tokens[2], "");
    EXPECT_EQ (tokens[3], "5");
    EXPECT_EQ (tokens[4], "--demo");
}

// A path written on another system arrives as raw bytes: each word comes
// out well formed, the readable part kept.
TEST (CommandLine, WordsThatAreNotUtf8AreRepairedBeforeSplitting)
{
    // Three kinds of bad bytes: C0 80 (an overlong NUL), ED A0 80 (a surrogate) and a lone 80.
    // Each bad byte becomes one U+FFFD, EF BF BD in UTF-8, so the path gets two and then three of
    // them.
    const std::string bytes = "--shot \"/media/stick/\xc0\x80 Show \xed\xa0\x80.png\" \x80";
    const auto tokens = splitCommandLine (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()));
    ASSERT_EQ (tokens.size(), 3);
    EXPECT_EQ (tokens[0], "--shot");
    EXPECT_EQ (tokens[1], juce::String::fromUTF8 ("\"/media/stick/\xef\xbf\xbd\xef\xbf\xbd Show \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.png\""));
    EXPECT_EQ (tokens[2], juce::String::fromUTF8 ("\xef\xbf\xbd"));
}

TEST (CommandLine, DemoCounts)
{
    // A count below 1 or no number gives the default of 12 inputs, one above 128 gives 128, and
    // "16x" counts as 16. Outputs run from 2 to 128, so "--outs 1" gives 2.
    struct Case { const char* line; bool demo; int inputs; int outputs; };
    const Case cases[] = {
        { "",                       false, 12, 2 },
        { "--demo",                 true,  12, 2 },
        { "--demo 0",               true,  12, 2 },
        { "--demo -4",              true,  12, 2 },
        { "--demo abc",             true,  12, 2 },
        { "--demo 1",               true,  1,  2 },
        { "--demo 500",             true,  128, 2 },
        { "--demo 16x",             true,  16, 2 },
        { "--demo 8 --outs 1",      true,  8,  2 },
        { "--demo 8 --outs 2",      true,  8,  2 },
        { "--demo 8 --outs 3",      true,  8,  3 },
        { "--demo 8 --outs 500",    true,  8,  128 },
        { "--demo --outs 8",        true,  12, 8 },   // the word after --demo is "--outs"
        { "--demo  8",              true,  12, 2 },   // two blanks: the word after is empty
        { "--outs 16",              false, 12, 2 },   // no effect without --demo
        { "--demo 4 --demo 9",      true,  4,  2 },   // the first counts
        { "--demo 4 --outs 6 --outs 9", true, 4, 6 },
        { "--DEMO 4",               false, 12, 2 },   // options compare with case
        { "--demo 99999999999999",  true,  128, 2 },
    };

    for (const auto& c : cases)
    {
        const auto options = parse (c.line);
        EXPECT_EQ (options.demo, c.demo) << c.line;
        EXPECT_EQ (options.demoInputs, c.inputs) << c.line;
        EXPECT_EQ (options.demoOutputs, c.outputs) << c.line;
    }
}

TEST (CommandLine, ShotFileAndDelay)
{
    // A delay below 1 gives the default of 4 s, and 999 is cut to 120. Quotes come off the path
    // here, although splitCommandLine leaves them on.
    struct Case { const char* line; bool shot; const char* path; int seconds; };
    const Case cases[] = {
        { "--shot /tmp/a.png",            true, "/tmp/a.png", 4 },
        { "--shot /tmp/a.png 0",          true, "/tmp/a.png", 4 },
        { "--shot /tmp/a.png 7",          true, "/tmp/a.png", 7 },
        { "--shot /tmp/a.png 999",        true, "/tmp/a.png", 120 },
        { "--shot /tmp/a.png -3",         true, "/tmp/a.png", 4 },
        { "--shot \"/tmp/a b.png\" 2",    true, "/tmp/a b.png", 2 },
        { "--shot",                       true, "",           4 },   // last word: no picture, quits after 4 s
        { "--shot /tmp/a.png 3 --shot /tmp/b.png 9", true, "/tmp/a.png", 3 },
        { "--demo",                       false, "",          4 },
    };

    for (const auto& c : cases)
    {
        const auto options = parse (c.line);
        EXPECT_EQ (options.shot, c.shot) << c.line;
        EXPECT_EQ (options.shotPath, juce::String (c.path)) << c.line;
        EXPECT_EQ (options.shotDelaySeconds, c.seconds) << c.line;
    }

    // An empty path must give an empty File: resolved against the working folder, it would name
    // the folder itself. A relative path is resolved that way, an absolute one taken as it is.
    EXPECT_EQ (shotFile (parse ("--shot")), juce::File());
    EXPECT_EQ (shotFile (parse ("--shot pic.png")), juce::File::getCurrentWorkingDirectory().getChildFile ("pic.png"));
    EXPECT_EQ (shotFile (parse ("--shot /tmp/x.png")), juce::File ("/tmp/x.png"));
}

TEST (CommandLine, FlagsAndPrivacyCard)
{
    // The card is the word after --privacy-screen as it stands, the first one counting, and is
    // empty when no word follows. Near misses such as "-setup" switch nothing on.
    struct Case { const char* line; bool setup; bool noWelcome; bool privacy; const char* card; };
    const Case cases[] = {
        { "--setup",                               true,  false, false, "" },
        { "--setup --no-welcome",                  true,  true,  false, "" },
        { "--no-welcome",                          false, true,  false, "" },
        { "--privacy-screen crash",                false, false, true,  "crash" },
        { "--privacy-screen \"crash\"",            false, false, true,  "\"crash\"" },   // quotes stay
        { "--privacy-screen",                      false, false, true,  "" },
        { "--privacy-screen details --privacy-screen crash", false, false, true, "details" },
        { "--set-up --nowelcome -setup",           false, false, false, "" },
    };

    for (const auto& c : cases)
    {
        const auto options = parse (c.line);
        EXPECT_EQ (options.setup, c.setup) << c.line;
        EXPECT_EQ (options.noWelcome, c.noWelcome) << c.line;
        EXPECT_EQ (options.privacyScreen, c.privacy) << c.line;
        EXPECT_EQ (options.privacyCard, juce::String (c.card)) << c.line;
    }
}
