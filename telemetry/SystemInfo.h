#pragma once

#include <juce_core/juce_core.h>

namespace halvo::telemetry
{
/** What a summary and a crash report say about the computer. */
struct SystemInfo
{
    juce::String os;         ///< "Linux"
    juce::String osVersion;  ///< the kernel release's leading digits and dots ("6.1.0"), or empty
    juce::String cpu;        ///< "x64"
    juce::String country;    ///< two upper-case letters from the locale, or empty
};

/** Built afresh on each call, so a locale change is seen. */
SystemInfo systemInfo();

namespace detail
{
    /** The leading run of digits and dots of a kernel release ("6.1.0-18-amd64"
        gives "6.1.0"), without a trailing dot; empty when it starts otherwise. */
    juce::String versionFromRelease (const juce::String& release);

    /** code in upper case when it is exactly two letters A-Z, otherwise empty. */
    juce::String countryOrEmpty (const juce::String& code);
} // namespace detail
} // namespace halvo::telemetry
