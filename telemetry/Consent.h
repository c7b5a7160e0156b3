#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace halvo::telemetry
{
/** The user's answer as "privacy.json" holds it. */
struct Consent
{
    bool answered = false;        ///< the file exists and holds a JSON object
    bool usage = false;           ///< anonymous usage statistics may be shared
    bool crash = false;           ///< crash reports may be sent
    juce::String askedAt;         ///< when the answer was given, UTC text
    juce::String deviceId;        ///< random id of this computer, empty until needed
    int policyVersion = 0;        ///< privacy policy the answer refers to
};

/** Reads "privacy.json" without locking; a missing or damaged file reads as
    not answered. An answer whose write failed and waits for its retry is read
    in place of the file's (older) choices. Never fails. */
Consent readConsent();

/** Records the user's answer for every product of the maker, deletes what the
    answer no longer allows, and applies it to this process (the usage flag and
    the crash reporter). Message thread. */
void writeConsent (bool usage, bool crash);

namespace detail
{
    /** True while usage statistics may be collected in this process. */
    std::atomic<bool>& usageFlag();

    /** Serialises this process's edits of the consent file and the queue files. */
    std::mutex& fileLock();

    /** Rewrites "privacy.json", keeping keys it does not know in place. The
        caller holds fileLock(). Returns false when the file could not be
        replaced (it then keeps its previous content). */
    bool writeFile (bool usage, bool crash, bool keepAskedAt, bool ensureDeviceId);

    /** Sets the usage flag and the crash reporter from a consent as read:
        each is on only when the consent is answered and says so. */
    void applyConsent (const Consent& consent);

    /** Retries an answer whose write to "privacy.json" failed. Returns true
        when nothing waits any more. The sender's timer calls it before it
        reads the file, so that the old answer cannot come back. */
    bool retryPendingConsent();

    /** A random version-4 UUID in lower-case text. */
    juce::String newDeviceId();
} // namespace detail
} // namespace halvo::telemetry
