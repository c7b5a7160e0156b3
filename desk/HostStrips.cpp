/*
 * Builds the strip list from the engine's channel state, leaving out channels without a desk
 * channel or direct output, and shifts zero-based device numbers to one-based ones.
 */
#include "desk/HostStrips.h"

#include "engine/AudioEngine.h"
#include "engine/RoutingCodes.h"

namespace cindral::wing
{
std::vector<Strip> hostStrips (const AudioEngine& engine)
{
    std::vector<Strip> strips;
    const int inUse = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int k = 0; k < inUse; ++k)
    {
        const auto& ch = *engine.channels[(size_t) k];
        const int deskChannel = ch.deskChannel.load();
        const int output = ch.directOut.load();
        if (ch.pairedRight.load() || deskChannel < 1 || output < 0)
            continue;

        const bool stereo = ch.stereo.load();
        const auto width = ch.outWidth.load();
        const int input = ch.input.load();

        Strip strip;
        strip.channel = deskChannel;
        strip.name = ch.name;
        // A channel on its own input listens at its own index: index 4 gives 5, while a chosen
        // input 7 gives 8 whatever the index.
        strip.listensTo = (input == storedNumber (ChannelInput::own) ? k : input) + 1;
        strip.listensStereo = stereo;
        strip.returnsOn = output + 1;
        strip.returnsStereo = leavesAsPair (width, stereo);
        strips.push_back (strip);
    }
    return strips;
}
} // namespace cindral::wing
