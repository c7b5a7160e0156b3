/*
 * Tells whether the mix reaches a device output, asking channels, then aux buses, then the main
 * bus, and stopping at the first hit; a negative output index counts as none.
 */
#include "ui/main/DeviceOutputs.h"

#include "engine/AudioEngine.h"

namespace cindral::deviceoutputs
{
bool anyInUse (const AudioEngine& engine)
{
    // The clamp keeps the loop inside `channels` whatever the active count says.
    const int count = juce::jlimit (0, (int) engine.channels.size(), engine.activeChannelCount.load());
    for (int i = 0; i < count; ++i)
        if (engine.channels[(size_t) i]->directOut.load() >= 0)
            return true;

    auto plays = [] (const Bus& bus) { return bus.outLeft.load() >= 0 || bus.outRight.load() >= 0; };
    for (const auto& bus : engine.auxBuses)
        if (bus != nullptr && bus->active.load() && plays (*bus))
            return true;
    return plays (engine.mainBus);
}
} // namespace cindral::deviceoutputs
