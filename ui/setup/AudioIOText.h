#pragma once

#include <juce_core/juce_core.h>

#include <set>

namespace cindral
{
class AudioEngine;
}

/** The texts and the level rule of the audio I/O window, apart from its
    components. Message thread. */
namespace cindral::audioio
{
/** The Remove button: "Remove", "Remove Kick", "Remove 3 channels" on the
    inputs tab; "Remove mix", "Remove Wedge 1", "Remove 2 mixes" on the outputs tab. */
juce::String removeText (const AudioEngine& engine, const std::set<int>& selection, bool outputsTab);

/** "12 channels   ·   16 in  /  8 out   ·   48.0 kHz". */
juce::String statusText (const AudioEngine& engine);

/** One channel's shown level after a 66 ms tick: the old level falling by a
    fifth, or the new peak when higher; below 0.001 it is 0. */
float decayLevel (float old, float peakLeft, float peakRight);

/** Whether a level moved enough to be redrawn. */
inline bool levelMoved (float before, float after) { return std::abs (after - before) > 0.002f; }
} // namespace cindral::audioio
