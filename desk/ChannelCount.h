#pragma once

#include "engine/AudioEngine.h"

namespace cindral::autoroute
{
/** Sets the engine's requested channel count (0: follow the device's inputs)
    and the channels in use with it. The callers send the change message
    when their whole routing change is done. */
inline void requestChannelCount (AudioEngine& engine, int count)
{
    const int clamped = juce::jlimit (0, numChannelRecords, count);
    engine.channelCount.exchange (clamped);
    engine.activeChannelCount.exchange (clamped > 0 ? clamped : engine.numInputs.load());
    engine.updateLatencyCompensation();
}
} // namespace cindral::autoroute
