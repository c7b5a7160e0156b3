#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace halvo::telemetry
{
struct SystemInfo;

/** How the library reaches the application's crash reporter.

    The reporter is part of the application (it installs signal handlers and
    must not be linked into every tool and test that counts usage), so the
    application connects it here once, before it opens the session. Until
    then switching and installing do nothing. */
struct CrashReporterLink
{
    /** Switches report writing on or off; called from any thread. */
    std::function<void (bool enabled)> setEnabled;

    /** Installs the reporter for this product, writing into folder. */
    std::function<void (const juce::String& appId, const juce::String& version,
                        const SystemInfo& system, const juce::File& folder)> install;
};

/** Connects the reporter (an empty link disconnects it). */
void connectCrashReporter (CrashReporterLink link);

namespace detail
{
    void setCrashReporterEnabled (bool enabled);
    void installCrashReporter (const juce::String& appId, const juce::String& version,
                               const SystemInfo& system, const juce::File& folder);
} // namespace detail
} // namespace halvo::telemetry
