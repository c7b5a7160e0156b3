#pragma once

#include "telemetry/Consent.h"

#include <juce_core/juce_core.h>

namespace halvo::telemetry
{
/** Largest request body a batch is built up to (two less than 256 KiB). */
inline constexpr int batchBudgetBytes = 262142;

/** One upload being built. */
struct Batch
{
    juce::String json;             ///< the request body; empty when there is nothing to send
    juce::StringArray lines;       ///< queue lines taken into the batch, exactly as read
    juce::Array<juce::File> files; ///< crash report files taken into the batch
};

/** True when no upload was attempted in the last full day. */
bool dueToSend (const juce::String& appId);

/** Finished crash reports of this product waiting in the crash folder. */
juce::Array<juce::File> crashReports (const juce::String& appId);

/** Finished crash reports of this product that the user approved one by one. */
juce::Array<juce::File> approvedCrashReports (const juce::String& appId);

/** Fills batch from the crash reports and the queue as far as consent allows
    and the budget holds. Reports that are not JSON objects are deleted. */
void makeBatch (const juce::String& appId, const Consent& consent, Batch& batch);

/** Builds and posts one batch if one is due. Returns the reply's HTTP status,
    0 when no reply came, -1 when nothing was sent. Only a 200 removes what
    was sent; the attempt is stamped before the request either way. */
int sendNow (const juce::String& appId);
} // namespace halvo::telemetry
