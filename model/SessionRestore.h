#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace cindral
{
class AudioEngine;
class Bus;
}

/** Putting a session document's settings back into the engine. Every
    number passes the checks of SafeValues.h on its way, so a damaged file
    can never hand the audio thread a value it cannot mix. Message thread. */
namespace cindral::session
{
/** Applies a "Channel" element's settings to channel index (0..127). Leaves
    the channel's stereo state, output width, effects-off flag and plug-ins. */
void restoreChannelSettings (AudioEngine& engine, int index, const juce::ValueTree& element);

/** Applies a "Main" or "Bus" element's settings; does not set `active`. */
void restoreBusSettings (Bus& bus, const juce::ValueTree& element);

/** Puts channel index back to its defaults, plug-ins removed. */
void resetChannel (AudioEngine& engine, int index);
} // namespace cindral::session
