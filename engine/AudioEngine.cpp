/*
 * Runs the mixer's life outside the audio callback: building the records, preparing them for a
 * device, finding insert chains by id, and keeping latency, fault and focus settings current. A
 * device start leads through prepare, which sizes the buffers, prepares channels and buses,
 * publishes the channel count and then recomputes the delays. Settings the callback reads are
 * published through atomics, so the order in which they are stored matters. Work across the chains
 * goes through getAllChainIds and chainFor, which must agree on the ids.
 */
#include "engine/AudioEngine.h"

#include "engine/FocusRoles.h"

namespace cindral
{
AudioEngine::AudioEngine()
    : masterDb (mainBus.faderDb),
      ownUserKeys (makeUserKeys()),
      userKeys (*ownUserKeys),
      alive (std::make_shared<bool> (true)),
      ownSceneManager (makeSceneManager (*this)),
      sceneManager (*ownSceneManager)
{
    installSandboxScanner();

    for (int n = 0; n < numChannelRecords; ++n)
        channels[(size_t) n] = std::make_unique<Channel> (n);

    // Each place is filled up front, so chainFor can dereference any aux bus it is asked for.
    for (auto& bus : auxBuses)
        bus = std::make_unique<Bus> (false);

    // Comes after the records exist, because prepare goes through every channel and bus.
    prepare (48000.0, 512, 0, 2);
}

AudioEngine::~AudioEngine()
{
    // The callback has to be gone before the chains are emptied, or the audio thread could still
    // be running the plug-ins being destroyed.
    if (callbackRegistered)
    {
        deviceManager.removeAudioCallback (this);
        deviceManager.closeAudioDevice();
        callbackRegistered = false;
    }

    for (int id : getAllChainIds())
        if (auto* chain = chainFor (id))
            chain->clearInserts();
}

//==============================================================================
void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    prepare (device->getCurrentSampleRate(),
             device->getCurrentBufferSizeSamples(),
             device->getActiveInputChannels().countNumberOfSetBits(),
             device->getActiveOutputChannels().countNumberOfSetBits());

    sendChangeMessage();

    // The queued call may outlive the engine. It holds a weak token and tests it before using
    // `this`; a shared one would keep the flag alive and defeat the test.
    std::weak_ptr<bool> token = alive;
    juce::MessageManager::callAsync ([this, token]
    {
        if (token.expired())
            return;
        enableAllChannels();
    });
}

void AudioEngine::audioDeviceStopped()
{
    for (int id : getAllChainIds())
        if (auto* chain = chainFor (id))
            chain->release();
}

//==============================================================================
void AudioEngine::prepare (double rate, int block, int ins, int outs)
{
    const double useRate = rate > 0.0 ? rate : 48000.0;
    const int useBlock = block >= 2 ? block : 1;
    sampleRate.exchange (useRate);
    blockSize.exchange (useBlock);
    numOutputs.exchange (juce::jlimit (0, maxDeviceChannels, outs));

    auto& outputBuffers = audio.outputBuffers;
    // The buffers are reallocated and cleared just when their size changes, so a restart at the
    // same block size keeps the memory.
    if (outputBuffers.getNumChannels() != maxDeviceChannels || outputBuffers.getNumSamples() != useBlock)
    {
        outputBuffers.setSize (maxDeviceChannels, useBlock);
        outputBuffers.clear();
    }
    // Taken again on each call, since setSize may have moved the samples and left the old pointers
    // dangling.
    for (int o = 0; o < maxDeviceChannels; ++o)
        audio.outputs[(size_t) o] = outputBuffers.getWritePointer (o);

    auto& keyBuffers = audio.keyBuffers;
    if (keyBuffers.getNumChannels() != 2 * numChannelRecords || keyBuffers.getNumSamples() != useBlock)
    {
        keyBuffers.setSize (2 * numChannelRecords, useBlock);
        keyBuffers.clear();
    }

    for (auto& channel : channels)
        channel->prepare (useRate, useBlock);

    for (auto& bus : auxBuses)
        bus->prepare (useRate, useBlock);
    mainBus.prepare (useRate, useBlock);

    // Stored before the channel count is worked out, because a requested count of 0 falls back to
    // it.
    numInputs.exchange (juce::jlimit (0, maxDeviceChannels, ins));
    const int requested = channelCount.load();
    publishChannelsInUse (requested > 0 ? requested : numInputs.load());

    // Has to follow both the chains' preparation and the new channel count: the delays depend on
    // the latency each chain reports and on which channels are in use.
    updateLatencyCompensation();

    // A take's files hold one rate: a device that comes back at another ends it.
    recording.deviceRateChanged (useRate);
}

void AudioEngine::publishChannelsInUse (int count)
{
    // The callback reads the latency lines of the channels in use only: each
    // gets its lines before the count that lets the callback reach it.
    const int inUse = juce::jlimit (0, numChannelRecords, count);
    for (int c = 0; c < inUse; ++c)
        channels[(size_t) c]->ensureLatencyLines();
    activeChannelCount.exchange (inUse);
}

void AudioEngine::enableAllChannels()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    juce::BigInteger wantIn, wantOut;
    // A device with 200 inputs gets the first 128 enabled, one with 8 gets all 8.
    wantIn.setRange (0, juce::jmin (device->getInputChannelNames().size(), maxDeviceChannels), true);
    wantOut.setRange (0, juce::jmin (device->getOutputChannelNames().size(), maxDeviceChannels), true);

    // Applying a setup restarts the device, which posts this method again through
    // audioDeviceAboutToStart; returning when nothing differs ends that round.
    if (setup.inputChannels == wantIn && setup.outputChannels == wantOut)
        return;

    setup.inputChannels = wantIn;
    setup.outputChannels = wantOut;
    // While these flags are set, JUCE uses its default channels and ignores the masks above.
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    deviceManager.setAudioDeviceSetup (setup, true);
}

void AudioEngine::updateLatencyCompensation()
{
    // Channel 0 takes part even when no channel is in use.
    const int inUse = juce::jmax (1, activeChannelCount.load());

    std::array<int, numChannelRecords> latency {};
    int total = 0;
    for (int c = 0; c < numChannelRecords; ++c)
    {
        latency[(size_t) c] = channels[(size_t) c]->chain.getLatencySamples();
        // Channels out of use don't raise the total, so a slow plug-in on one of them doesn't
        // delay the mix.
        if (c < inUse)
            total = juce::jmax (total, latency[(size_t) c]);
    }
    total = juce::jmin (total, Channel::maxLatencyDelay);

    const bool compensate = latencyCompensation.load();
    // Each channel waits for the difference to the slowest: latencies of 0, 256 and 100 samples
    // give delays of 256, 0 and 156. An unused channel slower than the total would come out
    // negative and is held at 0.
    for (int c = 0; c < numChannelRecords; ++c)
        channels[(size_t) c]->latencyDelay.exchange (
            compensate ? juce::jlimit (0, Channel::maxLatencyDelay, total - latency[(size_t) c]) : 0);

    latencyTotal.exchange (total);
}

bool AudioEngine::followSandboxedLatencies()
{
    bool changed = false;
    for (const int id : getAllChainIds())
    {
        auto* chain = chainFor (id);
        // The walk doesn't stop at the first change, because each sandboxed plug-in has to take on
        // its own published latency. The totals are then recomputed once for all of them.
        for (int i = 0; auto* slot = chain->getSlot (i); ++i)
            if (slot->sandboxed != nullptr && slot->sandboxed->followPublishedLatency())
                changed = true;
    }

    if (changed)
    {
        updateLatencyCompensation();
        sendChangeMessage();
    }
    return changed;
}

//==============================================================================
juce::AudioPluginFormatManager& AudioEngine::pluginFormats()
{
    // Making the LV2 format loads every installed plug-in's description
    // (a good part of start-up), which an empty mix never needs.
    std::call_once (formatsAdded, [this] { formatManager.addDefaultFormats(); });
    return formatManager;
}

//==============================================================================
juce::Array<int> AudioEngine::getAllChainIds() const
{
    juce::Array<int> ids;
    ids.ensureStorageAllocated (numChannelRecords + numAuxBuses + 1);
    for (int n = 0; n < numChannelRecords; ++n)
        ids.add (chainid::forChannel (n));
    for (int i = 0; i < numAuxBuses; ++i)
        ids.add (chainid::forAuxBus (i));
    ids.add (chainid::mainBus);
    return ids;
}

InsertChain* AudioEngine::chainFor (int id)
{
    // The lookup lives in the const overload. Casting const away is valid here because this
    // overload runs on a non-const engine.
    return const_cast<InsertChain*> (std::as_const (*this).chainFor (id));
}

const InsertChain* AudioEngine::chainFor (int id) const
{
    // A channel's id is its array index, while aux ids are offset by firstAuxBus: 1003 is place 3.
    // An id of no known kind gives null, so callers with ids from elsewhere must check.
    if (chainid::isChannel (id))
        return &channels[(size_t) id]->chain;
    if (chainid::isAuxBus (id))
        return &auxBuses[(size_t) (id - chainid::firstAuxBus)]->chain;
    if (chainid::isMainBus (id))
        return &mainBus.chain;
    return nullptr;
}

void AudioEngine::resetAllFaults()
{
    for (int id : getAllChainIds())
    {
        auto* chain = chainFor (id);
        for (int i = 0; auto* slot = chain->getSlot (i); ++i)
        {
            // Clearing the flag can't bring back a worker process that is gone, so such a slot
            // stays marked as faulted.
            if (slot->faulted.load() && fault::lostItsWorker (slot->faultReason.load()))
                continue;
            slot->clearFault();
        }
    }

    // Runs after the faults are cleared, so the delays are worked out from the chains as they now
    // stand.
    updateLatencyCompensation();
    sendChangeMessage();
}

int AudioEngine::countFaultedPlugins() const
{
    int count = 0;
    for (int id : getAllChainIds())
    {
        auto* chain = chainFor (id);
        for (int i = 0; auto* slot = chain->getSlot (i); ++i)
            if (slot->faulted.load())
                ++count;
    }
    return count;
}

//==============================================================================
void AudioEngine::updateFocusRoles()
{
    for (auto& channel : channels)
    {
        const auto chosen = channel->focus.load();
        // An explicit choice wins over the name; the name is consulted only for the automatic
        // role.
        channel->focusRole.exchange (chosen != focus::Role::automatic ? chosen : focus::fromName (channel->name));

        // Uses the role just stored, so a channel whose name suggests a speaker is not flagged as
        // speech unless it is also a lead.
        const bool speaks = channel->focusRole.load() == focus::Role::lead && focus::namesSpeaker (channel->name);
        channel->speech.exchange (speaks);
    }
}

bool AudioEngine::anyChannelSoloed (int count) const noexcept
{
    // The clamp keeps the index within the records whatever count is passed; zero or less checks
    // no channel and returns false.
    const int n = juce::jlimit (0, numChannelRecords, count);
    for (int c = 0; c < n; ++c)
    {
        const auto& channel = *channels[(size_t) c];
        if (channel.solo.load (std::memory_order_relaxed) && ! channel.pairedRight.load (std::memory_order_relaxed))
            return true;
    }
    return false;
}

Bus* AudioEngine::auxBus (int place) noexcept
{
    // The range test comes first, so a negative place is never turned into a huge index.
    return place >= 0 && place < numAuxBuses ? auxBuses[(size_t) place].get() : nullptr;
}
} // namespace cindral
