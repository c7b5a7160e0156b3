#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
/** A fresh four-digit PIN (1000 to 9999) from the operating system's random
    source. A seeded generator would let anyone who can guess the start-up
    time guess the PIN too. Empty only if the system source fails, and an
    empty PIN opens nothing. */
juce::String drawRemotePin();

/** The text with every character other than 0-9 removed. */
juce::String pinDigitsOnly (const juce::String& text);

/** True when the PIN a client sent equals the server's PIN. Takes the same
    time however many leading digits are right, so that the reply time does
    not reveal the PIN digit by digit. An empty server PIN matches nothing. */
bool remotePinMatches (const juce::String& sent, const juce::String& expected) noexcept;
} // namespace cindral
