#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The user's full name from the passwd entry (its first comma-separated
    field), else the login name; empty only if neither is known. */
juce::String userFullName();

/** The country of the current locale as two upper-case letters, from
    LC_ALL, then LC_MESSAGES, then LANG ("en_US.UTF-8" gives "US"); empty
    when the locale names no country ("C", "POSIX", unset). */
juce::String localeCountryCode();

/** The country part of one locale name, by the same rule. */
juce::String countryFromLocaleName (const juce::String& localeName);
} // namespace platform
