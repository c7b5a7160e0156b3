/*
 * Checks how a greeting name is chosen from a typed name, an account's full name and its login,
 * and how a newline-separated list of session paths is reduced to the ones offered. The first test
 * works on strings alone. The second needs real files, because entries are dropped when nothing
 * exists at their path, and it deletes its folder at the end.
 */
#include "app/core/Greeting.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using cindral::shell::greetingName;
using cindral::shell::recentForStartPage;

TEST (Greeting, NameTable)
{
    struct Case { const char* typed; const char* full; const char* login; const char* expected; };
    const Case cases[] {
        { "  Sam  ", "Maria Lopez", "maria", "Sam" },      // a typed name wins, trimmed
        { "", "Maria Lopez", "mlopez", "Maria" },          // the first word of the full name
        { "   ", " Maria ", "mlopez", "Maria" },
        { "", "Admin", "x", "" },                          // generic account names
        { "", "GUEST user", "x", "" },
        { "", "root", "x", "" },
        { "", "Maria", "MARIA", "" },                      // the login name is no name
        { "", "2nd Campus", "x", "" },                     // not a letter first
        { "", "", "maria", "" },
        { "", "Émile Zola", "ez", "Émile" },
    };
    // The typed and full names go through CharPointer_UTF8 because a plain char pointer is not
    // read as UTF-8 by juce::String, which would spoil "Émile".
    for (const auto& c : cases)
        EXPECT_EQ (greetingName (juce::CharPointer_UTF8 (c.typed), juce::CharPointer_UTF8 (c.full), c.login),
                   juce::String (juce::CharPointer_UTF8 (c.expected))) << c.full;
}

TEST (Greeting, RecentSessionsKeepExistingFilesOnceAndAtMostFour)
{
    const auto folder = testing_support::makeTempFolder ("recent");
    juce::StringArray lines;
    for (int i = 0; i < 6; ++i)
    {
        const auto f = folder.getChildFile ("s" + juce::String (i) + ".pondera");
        f.replaceWithText ("<x/>");
        lines.add (f.getFullPathName());
    }
    const auto gone = folder.getChildFile ("gone.pondera").getFullPathName();
    // Dropped from this list are the missing file, the repeated first path, the folder, the empty
    // line and the relative path. lines[1] goes as well, being the file passed as second argument,
    // which leaves 0, 2, 3 and 4 in their order.
    const juce::String setting = lines[0] + "\n" + gone + "\n" + lines[0] + "\n" + folder.getFullPathName() + "\n\nrelative.pondera\n"
                                 + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + lines[4];
    EXPECT_EQ (recentForStartPage (setting, juce::File (lines[1])), juce::StringArray (lines[0], lines[2], lines[3], lines[4]));
    EXPECT_TRUE (recentForStartPage ({}, {}).isEmpty());
    folder.deleteRecursively();
}
} // namespace
