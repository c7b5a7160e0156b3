/*
 * Asks the passwd database and the locale variables for the user's name and country; each lookup
 * tries its sources in a fixed order and stops at the first that answers.
 */
#include "platform/UserInfo.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform
{
juce::String userFullName()
{
    if (auto* entry = getpwuid (getuid()))
    {
        if (entry->pw_gecos != nullptr)
        {
            // Fields after the first comma are dropped: "Full Name,Room 4,," gives "Full Name",
            // while ",,," leaves nothing and falls through to the login name.
            auto name = juce::String::fromUTF8 (entry->pw_gecos).upToFirstOccurrenceOf (",", false, false).trim();
            if (name.isNotEmpty())
                return name;
        }

        if (entry->pw_name != nullptr && *entry->pw_name != 0)
            return juce::String::fromUTF8 (entry->pw_name);
    }

    if (auto* login = getlogin())
        return juce::String::fromUTF8 (login);

    return juce::SystemStats::getLogonName();
}

juce::String countryFromLocaleName (const juce::String& localeName)
{
    // language[_TERRITORY][.codeset][@modifier]
    auto base = localeName.upToFirstOccurrenceOf (".", false, false)
                          .upToFirstOccurrenceOf ("@", false, false);
    if (! base.contains ("_"))
        return {};

    auto territory = base.fromFirstOccurrenceOf ("_", false, false);
    // "sr_RS@latin" gives "RS"; "es_419" has a territory of three characters and gives nothing.
    if (territory.length() != 2 || ! territory.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
        return {};

    return territory.toUpperCase();
}

// A set variable ends the search even when it names no country: LC_ALL=C with LANG=en_US.UTF-8
// gives an empty string.
juce::String localeCountryCode()
{
    // The first of these that is set decides, as it does for the C library.
    for (auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (auto* value = std::getenv (variable); value != nullptr && *value != 0)
            return countryFromLocaleName (juce::String::fromUTF8 (value));

    return {};
}
} // namespace platform
