/*
 * The timer callback decides whether an upload may start, and the thread then runs sendNow() once
 * and ends.
 */
#include "telemetry/Sender.h"

#include "telemetry/Batch.h"
#include "telemetry/Consent.h"
#include "telemetry/Upload.h"

namespace halvo::telemetry
{
Sender& Sender::get()
{
    static Sender instance;
    return instance;
}

Sender::Sender()
    : juce::Thread ("Halvo Audio usage sharing")
{
}

Sender::~Sender()
{
    stop();
}

void Sender::stop (int waitMs)
{
    stopTimer();
    // The exit flag has to precede cancelUpload(): an upload not yet registered sees the flag and
    // gives up, and one already registered is cancelled.
    signalThreadShouldExit();
    detail::cancelUpload();
    stopThread (waitMs);
}

void Sender::timerCallback()
{
    // Re-armed first, so each early return keeps the hourly look; the busy case below shortens it
    // to ten minutes.
    startTimer (lookAgainMs);

    if (appId.isEmpty() || isThreadRunning())
        return;

    // Nothing is sent while the user's last answer is not on disk yet.
    if (! detail::retryPendingConsent())
    {
        detail::applyConsent (readConsent());
        return;
    }

    const auto consent = readConsent();
    detail::applyConsent (consent);

    const bool sharing = consent.answered && (consent.usage || consent.crash);
    if (! sharing && approvedCrashReports (appId).isEmpty())
        return;

    if (! dueToSend (appId))
        return;

    if (busy && busy())
    {
        startTimer (busyRetryMs);
        return;
    }

    startThread (juce::Thread::Priority::low);
}

void Sender::run()
{
    sendNow (appId);
}
} // namespace halvo::telemetry
