/*
 * Checks how a country is taken from a locale name, which environment variable decides it, and
 * where the support folders lie. The precedence test changes the process environment, so it ends
 * by removing two of the variables and setting LANG to C.UTF-8.
 */
#include "platform/Folders.h"
#include "platform/UserInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (UserInfo, CountryFromLocaleNames)
{
    // Two letters after the underscore count, in either case: "br" gives "BR", while "USA" is too
    // long and "1A" has a digit.
    const std::pair<const char*, const char*> cases[] = {
        { "en_US.UTF-8", "US" },
        { "de_DE", "DE" },
        { "pt_br.utf8", "BR" },
        { "sr_RS@latin", "RS" },
        { "C.UTF-8", "" },
        { "POSIX", "" },
        { "", "" },
        { "en_USA.UTF-8", "" },
        { "en_1A", "" },
    };
    for (auto& [name, country] : cases)
        EXPECT_EQ (platform::countryFromLocaleName (name), juce::String (country)) << name;
}

TEST (UserInfo, LocaleVariablesAreReadInPrecedenceOrder)
{
    setenv ("LANG", "fr_FR.UTF-8", 1);
    // Either of these would override LANG if left set from outside.
    unsetenv ("LC_MESSAGES");
    unsetenv ("LC_ALL");
    EXPECT_EQ (platform::localeCountryCode(), "FR");

    setenv ("LC_MESSAGES", "it_IT.UTF-8", 1);
    EXPECT_EQ (platform::localeCountryCode(), "IT");

    setenv ("LC_ALL", "C", 1);
    EXPECT_EQ (platform::localeCountryCode(), "") << "a set LC_ALL decides even without a country";

    unsetenv ("LC_ALL");
    unsetenv ("LC_MESSAGES");
    setenv ("LANG", "C.UTF-8", 1);
}

TEST (UserInfo, FullNameIsNeverEmptyForARealUser)
{
    EXPECT_TRUE (platform::userFullName().isNotEmpty());
}

TEST (Folders, SupportFolderFollowsTheUsersConfigFolder)
{
    const auto config = juce::File (juce::String (std::getenv ("XDG_CONFIG_HOME")));
    EXPECT_EQ (platform::applicationSupportFolder(), config);
    EXPECT_EQ (platform::libraryFolder(), config);
}
