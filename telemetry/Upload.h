#pragma once

#include <juce_core/juce_core.h>

namespace halvo::telemetry::detail
{
/** Posts a JSON body and returns the reply's status, 0 when no reply came
    (refused, timed out or cancelled). The reply body is read and dropped.
    Bounded by timeoutMs for the connection and for a stalled reply. */
int postJson (const juce::String& address, const juce::String& body, int timeoutMs);

/** Ends the upload in flight, if any, from another thread. An upload on a
    juce::Thread that was told to exit does not start at all. */
void cancelUpload();
} // namespace halvo::telemetry::detail
