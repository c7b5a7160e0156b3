// The shape of the desk: channels in use, stereo pairs, output widths and the
// aux bus places. The audio thread reads every field written here at any
// moment, so the order of the writes is part of each operation.

#include "engine/AudioEngine.h"

#include "engine/MixSettings.h"

namespace cindral
{
// Reshapes the desk while audio may be running: a chain is widened before a wider signal is
// announced, and a bus is activated last and deactivated first. Stereo and output width share one
// rule, that a chain carries two channels if either its input or its output is stereo, and a
// change of that width restarts the chain's sandboxed plug-ins and recomputes latency. A stereo
// channel takes the next channel as its right half, and channels routed to a group that goes away
// fall back to main.
void AudioEngine::setChannelCount (int count)
{
    const int clamped = juce::jlimit (0, numChannelRecords, count);
    channelCount.exchange (clamped);
    // A count of 0 follows the device: with 8 inputs, 0 puts 8 channels in use while channelCount
    // itself stays 0.
    publishChannelsInUse (clamped > 0 ? clamped : numInputs.load());
    updateLatencyCompensation();
    sendChangeMessage();
}

// Call this after setBusChannels, so that the new workers start at the new width. restartSlot
// needs an id, so the chain is looked up by address.
void AudioEngine::restartSandboxedSlots (InsertChain& chain)
{
    // A worker was configured for the old width; only a new one gets the new.
    int chainId = -1;
    for (int id : getAllChainIds())
        if (chainFor (id) == &chain)
            chainId = id;

    for (int i = 0; i < chain.getNumSlots(); ++i)
        if (auto* slot = chain.getSlot (i); slot != nullptr && slot->sandboxed != nullptr)
        {
            juce::String ignored;
            restartSlot (chainId, i, ignored);
        }
}

bool AudioEngine::setChannelStereo (int channel, bool makeStereo, juce::String& error)
{
    if (channel < 0 || channel >= numChannelRecords)
        return false;

    auto& c = *channels[(size_t) channel];
    if (c.stereo.load() == makeStereo)
        return true;

    if (makeStereo)
    {
        // The last channel has no neighbour, and a channel that is already a right half can't lead
        // a pair of its own.
        if (channel == numChannelRecords - 1 || c.pairedRight.load())
        {
            error = "There's no next input to pair " + c.name + " with.";
            return false;
        }

        auto& next = *channels[(size_t) channel + 1];
        if (next.stereo.load())
        {
            error = next.name + " is already stereo. Make it mono first.";
            return false;
        }

        next.pairedRight.exchange (true);
        // A right half can't be a key source, so stored keys that name it go too.
        forgetKeysTo (keysource::forChannel (channel + 1));
        c.chain.setBusChannels (2);
    }
    else
    {
        if (channel < numChannelRecords - 1)
            channels[(size_t) channel + 1]->pairedRight.exchange (false);
        // A mono input can still leave as a pair, which needs two channels in the chain.
        c.chain.setBusChannels (c.outWidth.load() == OutWidth::stereo ? 2 : 1);
    }

    settings::setStereo (c, makeStereo);
    restartSandboxedSlots (c.chain);
    updateLatencyCompensation();
    sendChangeMessage();
    return true;
}

void AudioEngine::setChannelOutputWidth (int channel, OutWidth width)
{
    if (channel < 0 || channel >= numChannelRecords)
        return;

    auto& c = *channels[(size_t) channel];
    const OutWidth w = width;
    const bool isStereo = c.stereo.load();
    const bool wasWide = isStereo || c.outWidth.load() == OutWidth::stereo;
    const bool nowWide = isStereo || w == OutWidth::stereo;

    // The chain is never narrower than the output the audio thread is told to make.
    if (nowWide && ! wasWide)
    {
        c.chain.setBusChannels (2);
        c.outWidth.exchange (w);
    }
    else
    {
        c.outWidth.exchange (w);
        if (wasWide && ! nowWide)
            c.chain.setBusChannels (1);
    }

    const bool stereoOut = leavesAsPair (w, isStereo);
    const int out = c.directOut.load();
    // A pair starts on an even output: with 4 outputs, 3 becomes 2; with only 3 outputs, 2 has no
    // partner and the direct out is cleared.
    if (stereoOut && out >= 0)
        settings::setDirectOut (c, (out | 1) < numOutputs.load() ? (out & ~1) : storedNumber (DirectOut::none));

    if (nowWide != wasWide)
    {
        restartSandboxedSlots (c.chain);
        updateLatencyCompensation();
    }

    sendChangeMessage();
}

int AudioEngine::addAuxBus (const juce::String& busName, bool stereo, bool preFader)
{
    for (int b = 0; b < numAuxBuses; ++b)
    {
        auto& bus = *auxBuses[(size_t) b];
        if (bus.active.load())
            continue;

        bus.name = busName;
        settings::setStereo (bus, stereo);
        settings::setPreFader (bus, preFader);
        settings::setFader (bus, 0.0f);
        settings::setMute (bus, false);
        settings::clearOutputs (bus);
        settings::setGroup (bus, false);
        settings::setBusInput (bus, BusInput::sends);
        bus.chain.clearInserts();
        settings::setEffectsOff (bus.chain, false);
        // Sends are kept per place, so levels set for an earlier bus here must not feed the new
        // one.
        for (auto& channel : channels)
            settings::setSend (*channel, b, channeldefaults::sendDb);

        // Last, so that the audio thread never mixes a half-made bus.
        bus.active.exchange (true);
        sendChangeMessage();
        return b;
    }
    return -1;
}

void AudioEngine::removeAuxBus (int b)
{
    auto* bus = auxBus (b);
    if (bus == nullptr)
        return;

    bus->active.exchange (false);
    settings::setGroup (*bus, false);
    bus->chain.clearInserts();
    // Keys name the place, not the bus, so the next bus added here would otherwise inherit them.
    forgetKeysTo (keysource::forAuxBus (b));

    for (auto& channel : channels)
    {
        settings::setSend (*channel, b, channeldefaults::sendDb);
        if (channel->group.load() == groupOnAux (b))
            settings::setGroup (*channel, ChannelGroup::main);
    }
    sendChangeMessage();
}

void AudioEngine::setBusGroup (int b, bool makeGroup)
{
    auto* bus = auxBus (b);
    if (bus == nullptr)
        return;

    if (makeGroup)
    {
        // A bus is made stereo before it is flagged as a group; turning it back leaves it stereo.
        settings::setStereo (*bus, true);
        settings::setGroup (*bus, true);
    }
    else
    {
        settings::setGroup (*bus, false);
        for (auto& channel : channels)
            if (channel->group.load() == groupOnAux (b))
                settings::setGroup (*channel, ChannelGroup::main);
    }
    sendChangeMessage();
}
} // namespace cindral
