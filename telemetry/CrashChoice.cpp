#include "telemetry/CrashChoice.h"

#include "telemetry/Batch.h"
#include "telemetry/Consent.h"
#include "telemetry/Paths.h"

#include <mutex>

namespace halvo::telemetry
{
void discardWaitingCrashReports (const juce::String& appId)
{
    for (const auto& file : crashReports (appId))
        file.deleteFile();
}

void approveWaitingCrashReports (const juce::String& appId)
{
    {
        // The sender thread rewrites the same file; reading and giving the id
        // under one lock keeps it from slipping in between.
        const std::lock_guard<std::mutex> guard (detail::fileLock());
        const auto consent = readConsent();
        if (consent.deviceId.isEmpty())
            detail::writeFile (consent.usage, consent.crash, consent.answered, true);
    }

    const auto approved = approvedCrashFolder();
    if (! approved.createDirectory().wasOk())
        return;

    for (const auto& file : crashReports (appId))
        file.moveFileTo (approved.getChildFile (file.getFileName()));
}

void alwaysSendCrashReports()
{
    writeConsent (readConsent().usage, true);
}
} // namespace halvo::telemetry
