#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
/** The engineer PIN's hash as "volunteer.pinHash" stores it: lower-case hex of
    a 64-bit polynomial over "voduz-iviz:" and the trimmed PIN. Settings files
    written before keep unlocking, so the form must not change. */
juce::String pinHash (const juce::String& pin);

namespace volunteer
{
    /** The PIN to store from the two fields of the first lock, trimmed; empty
        when it is shorter than 4 digits, holds anything but digits, or the
        second field differs. */
    juce::String acceptedNewPin (const juce::String& pin, const juce::String& again);

    /** Whether a typed PIN matches the stored hash. Compares every character
        whatever the first difference, so the time taken tells nothing. An
        empty stored hash never matches. */
    bool pinMatches (const juce::String& typed, const juce::String& storedHash);
}
} // namespace cindral
