#pragma once

#include <juce_core/juce_core.h>

namespace halvo::telemetry
{
/** The three answers to "send the crash report?" for the reports of appId
    waiting in the crash folder. Files that cannot be moved or deleted stay
    where they are; nothing is reported. */

/** "Don't send": deletes the waiting reports. */
void discardWaitingCrashReports (const juce::String& appId);

/** "Send report" once: gives the computer a device id when it has none
    (keeping the usage and crash choices and the answer time) and moves the
    waiting reports into the approved folder, which the sender uploads even
    while crash reports are off. */
void approveWaitingCrashReports (const juce::String& appId);

/** "Send report" with "always": crash reports on, usage choice unchanged. */
void alwaysSendCrashReports();
} // namespace halvo::telemetry
