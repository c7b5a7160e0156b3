/*
 * Describes the computer for summaries and crash reports, reducing the system's raw texts to a
 * short version number and a country code.
 */
#include "telemetry/SystemInfo.h"

#include "platform/UserInfo.h"

#include <sys/utsname.h>

namespace halvo::telemetry
{
namespace detail
{
    juce::String versionFromRelease (const juce::String& release)
    {
        return release.initialSectionContainingOnly ("0123456789.").trimCharactersAtEnd (".");
    }

    juce::String countryOrEmpty (const juce::String& code)
    {
        const auto upper = code.toUpperCase();
        // "de" gives "DE", while "d1" and "deu" give an empty text.
        return upper.length() == 2 && upper.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ") ? upper : juce::String();
    }
} // namespace detail

SystemInfo systemInfo()
{
    SystemInfo info;
    info.os = "Linux";
    info.cpu = "x64";

    utsname names {};
    // If uname() fails, osVersion stays empty and the session summary omits it.
    if (uname (&names) == 0)
        info.osVersion = detail::versionFromRelease (juce::String::fromUTF8 (names.release));

    info.country = detail::countryOrEmpty (platform::localeCountryCode());
    return info;
}
} // namespace halvo::telemetry
