// Sidechain keys: which sources can key which chain, resolving the stored keys
// into what the audio thread sounds, and fetching a source's audio for a chain.

#include "engine/AudioEngine.h"
#include "engine/Levels.h"

namespace cindral
{
namespace
{
constexpr int mainRank = 100;
constexpr int afterMainRank = 200;
constexpr double sidechainOffHoldSeconds = 0.5;

/** The key-source id of the signal that runs through a chain. */
int ownSourceOf (int chainId) noexcept
{
    if (chainid::isChannel (chainId))
        return keysource::forChannel (chainId);
    if (chainid::isAuxBus (chainId))
        return keysource::forAuxBus (chainId - chainid::firstAuxBus);
    return keysource::mainBus;
}

bool holdsStoredKey (const InsertChain& chain)
{
    for (int i = 0; auto* slot = chain.getSlot (i); ++i)
        if (! slot->keys.empty())
            return true;
    return false;
}

/** Where a bus sums: groups and plain buses without keys first, the main bus
    at 100, buses with keyed plug-ins after it. */
int rankOfBus (const AudioEngine& engine, int place)
{
    const auto& bus = *engine.auxBuses[(size_t) place];
    if (bus.group.load() || ! holdsStoredKey (bus.chain))
        return place;
    return afterMainRank + place;
}

int rankOfChain (const AudioEngine& engine, int chainId)
{
    if (chainid::isMainBus (chainId))
        return mainRank;
    const int place = chainId - chainid::firstAuxBus;
    return engine.auxBuses[(size_t) place]->group.load() ? place : afterMainRank + place;
}

/** What resolving every chain's keys finds the callback must copy, and
    which plain buses must sum after the main bus. */
struct KeyUse
{
    std::array<bool, numChannelRecords> channelKeyed {};
    std::array<bool, numAuxBuses> busKeyed {}, afterMain {};
    bool mainKeyed = false;
};

/** The chain whose keys are being resolved. */
struct KeyedChain
{
    int chainId = 0;
    int own = 0;            ///< the key source of the chain's own signal
    int inUse = 0;          ///< channels in use
    int busLag = 0;         ///< how far the buses lag the device input
    bool busChain = false;
    bool plainBusChain = false;
};

/** A key place resolved: the stored key it sounds (0 none) and its delay in samples. */
struct ResolvedKey
{
    int target = 0;
    int delay = 0;
};

/** A key on a bus chain: the main mix for a plain bus, or a bus summed before this one. */
ResolvedKey resolveBusKey (const AudioEngine& engine, const KeyedChain& chain, int v, int lag, KeyUse& use)
{
    const int s = storedkey::sourceOf (v);
    if (s == keysource::mainBus)
    {
        if (! chain.plainBusChain)
            return {};
        use.mainKeyed = true;
        return { v, lag - chain.busLag };
    }
    if (const int b = keysource::auxBusOf (s); b >= 0)
    {
        if (engine.auxBuses[(size_t) b]->active.load() && rankOfBus (engine, b) < rankOfChain (engine, chain.chainId))
        {
            use.busKeyed[(size_t) b] = true;
            return { v, lag - chain.busLag };
        }
    }
    return {};
}

/** One stored key: its own signal, a device input, a channel in use, or (on
    a bus) a bus summed in time. `lag` is how late the slot's signal is. */
ResolvedKey resolveKey (const AudioEngine& engine, const KeyedChain& chain, int v, int lag, KeyUse& use)
{
    const int s = storedkey::sourceOf (v);
    if (s == chain.own)
        return { v, 0 };
    if (s >= keysource::firstDeviceInput)
        return s - keysource::firstDeviceInput < engine.numInputs.load() ? ResolvedKey { v, lag } : ResolvedKey {};
    if (s >= 1)
    {
        const int c = keysource::channelOf (s);
        if (c < 0 || c >= chain.inUse || engine.channels[(size_t) c]->pairedRight.load())
            return {};
        use.channelKeyed[(size_t) c] = true;
        return { v, lag };
    }
    return chain.busChain ? resolveBusKey (engine, chain, v, lag, use) : ResolvedKey {};
}

/** The sidechain input: on with the first key, off only after a half-second
    without any, so that editing keys does not keep re-preparing the plug-in. */
void updateSidechainInput (InsertChain& chain, InsertSlot& slot, double now)
{
    bool wanted = slot.sidechainOn;
    if (! slot.keys.empty())
    {
        slot.keysEmptySince = 0.0;
        wanted = true;
    }
    else if (slot.sidechainOn)
    {
        if (slot.keysEmptySince <= 0.0)
            slot.keysEmptySince = now;
        else if (now - slot.keysEmptySince > sidechainOffHoldSeconds)
            wanted = false;
    }

    if (wanted != slot.sidechainOn)
        chain.setSidechain (slot, wanted);
}

/** How far the signal entering slot `index` lags the device input. */
int lagBefore (const InsertChain& chain, const KeyedChain& keyed, int index)
{
    int lag = 0;
    for (int j = 0; j < index; ++j)
        if (auto* before = chain.getSlot (j))
            lag += before->activeLatencySamples();
    return keyed.busChain ? lag + keyed.busLag : lag;
}

/** Publishes what each key place of a slot sounds; delay lines are made,
    zeroed, before the audio thread can see them. */
void resolveSlotKeys (const AudioEngine& engine, const KeyedChain& chain, InsertSlot& slot, int lag, KeyUse& use)
{
    bool anyDelay = false;
    for (int k = 0; k < InsertSlot::maxKeys; ++k)
    {
        const int v = k < (int) slot.keys.size() ? slot.keys[(size_t) k] : 0;
        ResolvedKey key;
        if (v != 0 && slot.sidechainChannels > 0)
            key = resolveKey (engine, chain, v, lag, use);

        const int delay = key.target != 0 ? juce::jlimit (0, InsertSlot::keyRingLength - 1, key.delay) : 0;
        slot.keyTargets[(size_t) k].store (key.target);
        slot.keyDelays[(size_t) k].store (delay);
        anyDelay = anyDelay || delay > 0;
    }

    if (anyDelay)
        slot.ensureKeyRing();
}

/** Tells a plug-in the name and colour of the chain it sits in, once per change. */
void tellPlace (InsertSlot& slot, const juce::String& label, const juce::String& name, juce::Colour colour)
{
    if (label == slot.labelSent)
        return;
    slot.labelSent = label;
    juce::AudioProcessor::TrackProperties properties;
    properties.name = name;
    properties.colour = colour;
    slot.plugin->updateTrackProperties (properties);
}

/** Every key of one chain's plug-ins resolved, and each told where it sits. */
void resolveChainKeys (AudioEngine& engine, const KeyedChain& keyed, double now, KeyUse& use)
{
    const int chainId = keyed.chainId;
    auto& chain = *engine.chainFor (chainId);
    if (chain.getNumSlots() == 0)
        return;

    const juce::String name = engine.chainName (chainId);

    juce::String label;
    juce::Colour colour;
    if (chainid::isChannel (chainId))
    {
        colour = juce::Colour (engine.channels[(size_t) chainId]->colour);
        label = engine.channels[(size_t) chainId]->name + "|" + juce::String::toHexString ((juce::int64) colour.getARGB());
    }
    else
    {
        label = name + "|0";
    }

    for (int i = 0; i < chain.getNumSlots(); ++i)
    {
        auto* slot = chain.getSlot (i);
        if (slot == nullptr || slot->plugin == nullptr)
            continue;

        updateSidechainInput (chain, *slot, now);
        resolveSlotKeys (engine, keyed, *slot, lagBefore (chain, keyed, i), use);

        // A plain bus with a keyed plug-in waits for everything it may be keyed by.
        if (keyed.plainBusChain && ! slot->keys.empty())
            use.afterMain[(size_t) (chainId - chainid::firstAuxBus)] = true;

        tellPlace (*slot, label, name, colour);
    }
}
} // namespace

int AudioEngine::busRank (int place) const
{
    return rankOfBus (*this, place);
}

int AudioEngine::chainRank (int chainId) const
{
    return rankOfChain (*this, chainId);
}

//==============================================================================
std::vector<AudioEngine::KeySource> AudioEngine::keySources (int chainId) const
{
    std::vector<KeySource> sources;

    // An id that names no chain has no rank to compare buses against.
    if (chainFor (chainId) == nullptr)
        return sources;

    const bool channelChain = chainid::isChannel (chainId);
    const bool groupChain = chainid::isAuxBus (chainId)
                            && auxBuses[(size_t) (chainId - chainid::firstAuxBus)]->group.load();

    const int inUse = juce::jlimit (0, numChannelRecords, activeChannelCount.load());
    for (int c = 0; c < inUse; ++c)
    {
        const auto& channel = *channels[(size_t) c];
        if (channel.pairedRight.load())
            continue;

        KeySource s;
        s.id = keysource::forChannel (c);
        s.kind = 0;
        s.tag = juce::String (c + 1);
        s.name = channel.name.isNotEmpty() ? channel.name : "Channel " + juce::String (c + 1);
        s.colour = channel.colour;
        s.own = c == chainId;
        sources.push_back (s);
    }

    auto busRow = [&] (KeySource s, bool isMainRow, int place)
    {
        if (s.own)
            return s;
        if (channelChain)
            s.reason = "A plug-in on a channel can be keyed by channels and inputs";
        else if (isMainRow && groupChain)
            s.reason = "This would feed back into itself";
        else if (! isMainRow && busRank (place) >= chainRank (chainId))
            s.reason = "This is mixed after it, so it can't key it in time";
        s.unavailable = s.reason.isNotEmpty();
        return s;
    };

    for (int b = 0; b < numAuxBuses; ++b)
    {
        const auto& bus = *auxBuses[(size_t) b];
        if (! bus.active.load())
            continue;

        KeySource s;
        s.id = keysource::forAuxBus (b);
        s.kind = 1;
        s.tag = bus.group.load() ? "GRP" : "MIX";
        s.name = bus.name;
        s.own = chainId == chainid::forAuxBus (b);
        sources.push_back (busRow (s, false, b));
    }

    KeySource mainRow;
    mainRow.id = keysource::mainBus;
    mainRow.kind = 1;
    mainRow.tag = "MAIN";
    mainRow.name = "Main L/R";
    mainRow.own = chainid::isMainBus (chainId);
    sources.push_back (busRow (mainRow, true, -1));

    for (int d = 0; d < numInputs.load(); ++d)
    {
        KeySource s;
        s.id = keysource::forDeviceInput (d);
        s.kind = 2;
        const auto number = juce::String (getInputNumber (d));
        s.tag = "In " + number;
        s.name = "Input " + number;
        sources.push_back (s);
    }
    return sources;
}

std::vector<int> AudioEngine::keysOf (int chainId, int slotIndex) const
{
    auto* chain = chainFor (chainId);
    auto* slot = chain != nullptr ? chain->getSlot (slotIndex) : nullptr;
    return slot != nullptr ? slot->keys : std::vector<int> {};
}

void AudioEngine::setKeys (int chainId, int slotIndex, const std::vector<int>& keys)
{
    auto* chain = chainFor (chainId);
    auto* slot = chain != nullptr ? chain->getSlot (slotIndex) : nullptr;
    if (slot == nullptr)
        return;

    std::vector<int> kept;
    for (int v : keys)
        if (v != 0 && (int) kept.size() < InsertSlot::maxKeys)
            kept.push_back (v);
    slot->keys = std::move (kept);

    applyKeys();
    sendChangeMessage();
}

//==============================================================================
void AudioEngine::applyKeys()
{
    const double now = keyClock != nullptr ? keyClock() : juce::Time::getMillisecondCounterHiRes() * 0.001;
    const int inUse = juce::jlimit (0, numChannelRecords, activeChannelCount.load());
    const int busLag = latencyCompensation.load() ? latencyTotal.load() : 0;

    KeyUse use;
    for (int chainId : getAllChainIds())
    {
        if (chainid::isChannel (chainId) && chainId >= inUse)
            continue;
        if (chainid::isAuxBus (chainId) && ! auxBuses[(size_t) (chainId - chainid::firstAuxBus)]->active.load())
            continue;

        KeyedChain keyed;
        keyed.chainId = chainId;
        keyed.own = ownSourceOf (chainId);
        keyed.inUse = inUse;
        keyed.busLag = busLag;
        keyed.busChain = ! chainid::isChannel (chainId);
        keyed.plainBusChain = chainid::isAuxBus (chainId)
                              && ! auxBuses[(size_t) (chainId - chainid::firstAuxBus)]->group.load();
        resolveChainKeys (*this, keyed, now, use);
    }

    for (int c = 0; c < numChannelRecords; ++c)
        channels[(size_t) c]->keyed.exchange (use.channelKeyed[(size_t) c]);
    for (int b = 0; b < numAuxBuses; ++b)
    {
        auxBuses[(size_t) b]->keyed.exchange (use.busKeyed[(size_t) b]);
        auxBuses[(size_t) b]->afterMain.exchange (use.afterMain[(size_t) b]);
    }
    mainBus.keyed.exchange (use.mainKeyed);
}

//==============================================================================
std::vector<AudioEngine::KeyListener> AudioEngine::keyListenersOf (int source) const
{
    std::vector<KeyListener> listeners;
    const int inUse = juce::jlimit (0, numChannelRecords, activeChannelCount.load());

    for (int chainId : getAllChainIds())
    {
        if (chainid::isChannel (chainId) && chainId >= inUse)
            continue;
        if (chainid::isAuxBus (chainId) && ! auxBuses[(size_t) (chainId - chainid::firstAuxBus)]->active.load())
            continue;

        const auto& chain = *chainFor (chainId);
        for (int i = 0; auto* slot = chain.getSlot (i); ++i)
            for (int v : slot->keys)
                if (storedkey::sourceOf (v) == source)
                {
                    listeners.push_back ({ chainId, i, juce::String (juce::CharPointer_UTF8 ("SC \xe2\x86\x92 ")) + slot->description.name + " on " + chainName (chainId) });
                    break;
                }
    }
    return listeners;
}

void AudioEngine::forgetKeysTo (int source)
{
    for (int chainId : getAllChainIds())
    {
        auto& chain = *chainFor (chainId);
        for (int i = 0; auto* slot = chain.getSlot (i); ++i)
            slot->keys.erase (std::remove_if (slot->keys.begin(), slot->keys.end(),
                                              [source] (int v) { return storedkey::sourceOf (v) == source; }),
                              slot->keys.end());
    }
}

//==============================================================================
bool AudioEngine::keyTap (int source, int flags, const float*& left, const float*& right, float& gain) const
{
    gain = 1.0f;

    if (source >= keysource::firstDeviceInput)
    {
        const int d = source - keysource::firstDeviceInput;
        if (audio.inputs == nullptr || d >= audio.inputCount || audio.inputs[d] == nullptr)
            return false;
        left = right = audio.inputs[d] + audio.offset;
        return true;
    }

    if (const int c = keysource::channelOf (source); c >= 0)
    {
        const auto& channel = *channels[(size_t) c];
        if (! channel.keyed.load (std::memory_order_relaxed) && channel.audio.keyHold <= 0)
            return false;

        left = audio.keyBuffers.getReadPointer (2 * c);
        right = audio.keyBuffers.getReadPointer (channel.stereo.load (std::memory_order_relaxed) ? 2 * c + 1 : 2 * c);

        const bool muted = channel.mute.load (std::memory_order_relaxed);
        if ((flags & storedkey::silentWhenMuted) != 0 && muted)
            gain = 0.0f;
        else if ((flags & storedkey::followsFader) != 0)
            gain = muted ? 0.0f : levels::faderToGain (channel.faderDb.load (std::memory_order_relaxed));
        return true;
    }

    const Bus* bus = source == keysource::mainBus ? &mainBus : nullptr;
    if (const int b = keysource::auxBusOf (source); b >= 0)
        bus = auxBuses[(size_t) b].get();
    if (bus == nullptr)
        return false;

    // A bus not yet summed in this sub-block would hand over last block's audio.
    if (bus->audio.keyStamp != audio.subBlock || (! bus->keyed.load (std::memory_order_relaxed) && bus->audio.keyHold <= 0))
        return false;

    left = bus->audio.keyCopy.getReadPointer (0);
    right = bus->audio.keyCopy.getReadPointer (1);
    return true;
}
} // namespace cindral
