// Placing, copying and removing plug-ins by chain id and slot index.

#include "engine/AudioEngine.h"

namespace cindral
{
namespace
{
// Puts plug-ins into insert chains and takes them out. Adding, copying and moving follow one path:
// find a target that accepts plug-ins, refuse a full one with a message, obtain a slot that fits
// the target's width, and only then insert it, so a failure leaves the target as it was. Latency
// is recomputed after the chains change, and listeners are told last. A false result with the
// error text untouched means that a chain or slot wasn't there to work on.
juce::String fullChainMessage (const juce::String& name)
{
    return name + " already has " + juce::String (InsertChain::maxSlots) + " plugins.";
}
} // namespace

juce::String AudioEngine::chainName (int chainId) const
{
    if (chainid::isChannel (chainId))
        return channels[(size_t) chainId]->name;
    if (chainid::isAuxBus (chainId))
        return auxBuses[(size_t) (chainId - chainid::firstAuxBus)]->name;
    if (chainid::isMainBus (chainId))
        return mainBus.name;
    return {};
}

/** A chain that accepts new plug-ins: any channel, the main bus, or an aux bus place holding a bus. */
static InsertChain* placementTarget (AudioEngine& engine, int chainId)
{
    // An aux place exists even while no bus is in it, so the active flag decides.
    if (chainid::isAuxBus (chainId) && ! engine.auxBus (chainId - chainid::firstAuxBus)->active.load())
        return nullptr;
    return engine.chainFor (chainId);
}

bool AudioEngine::addPlugin (int chainId, const juce::PluginDescription& description, int position,
                             juce::String& error)
{
    auto* chain = placementTarget (*this, chainId);
    if (chain == nullptr)
        return false;

    // Checked before createSlot, so that a full chain doesn't cost loading a plug-in.
    if (chain->getNumSlots() >= InsertChain::maxSlots)
    {
        error = fullChainMessage (chainName (chainId));
        return false;
    }

    auto slot = createSlot (description, error, chain->busChannels.load());
    if (slot == nullptr)
        return false;

    chain->addInsert (std::move (slot), position);
    updateLatencyCompensation();
    sendChangeMessage();
    return true;
}

bool AudioEngine::copyPlugin (int fromChain, int fromIndex, int toChain, int toPosition, juce::String& error)
{
    auto* source = chainFor (fromChain);
    auto* target = placementTarget (*this, toChain);
    auto* from = source != nullptr ? source->getSlot (fromIndex) : nullptr;
    if (from == nullptr || target == nullptr)
        return false;

    if (target->getNumSlots() >= InsertChain::maxSlots)
    {
        error = fullChainMessage (chainName (toChain));
        return false;
    }

    // savedState serves when no plug-in is loaded in the source slot; a loaded one is asked for
    // its current state instead, so the copy has the latest settings.
    juce::MemoryBlock state = from->savedState;
    if (from->plugin != nullptr)
    {
        state.reset();
        from->plugin->getStateInformation (state);
    }

    auto slot = createSlot (from->description, error, target->busChannels.load());
    if (slot == nullptr)
        return false;

    if (state.getSize() > 0 && slot->plugin != nullptr)
        slot->plugin->setStateInformation (state.getData(), (int) state.getSize());
    slot->bypassed.exchange (from->bypassed.load());

    target->addInsert (std::move (slot), toPosition);
    updateLatencyCompensation();
    sendChangeMessage();
    return true;
}

bool AudioEngine::movePlugin (int fromChain, int fromIndex, int toChain, int toPosition, juce::String& error)
{
    auto* source = chainFor (fromChain);
    auto* target = placementTarget (*this, toChain);
    auto* from = source != nullptr ? source->getSlot (fromIndex) : nullptr;
    // A move within one chain is refused here, so fromIndex and toPosition always belong to
    // different chains.
    if (from == nullptr || target == nullptr || target == source)
        return false;

    if (target->getNumSlots() >= InsertChain::maxSlots)
    {
        error = fullChainMessage (chainName (toChain));
        return false;
    }

    // A worker keeps the width it was started at, and the proxy cannot take
    // another: the new one starts while the old still plays in the source
    // chain, so the swap is the only gap.
    std::unique_ptr<InsertSlot> fresh;
    const int width = target->busChannels.load();
    // Only a sandboxed plug-in going to a chain of another width is rebuilt, for instance from a
    // mono channel to a stereo bus.
    if (from->sandboxed != nullptr && source->busChannels.load() != width)
    {
        juce::String ignored;
        fresh = recreate (*from, sandboxedStateOf (*from), width, ignored);
    }

    auto taken = source->removeInsert (fromIndex);
    if (taken == nullptr)
        return false;

    // With no fresh slot, the removed one itself moves and keeps its plug-in instance. With one,
    // taken still owns the old slot, which is destroyed on return, after the new one is in place.
    target->addInsert (fresh != nullptr ? std::move (fresh) : std::move (taken), toPosition);
    updateLatencyCompensation();
    sendChangeMessage();
    return true;
}

void AudioEngine::removePlugin (int chainId, int index)
{
    auto* chain = chainFor (chainId);
    if (chain == nullptr)
        return;

    // removeInsert hands over ownership, so the plug-in is destroyed here, before latency is added
    // up again.
    chain->removeInsert (index).reset();
    updateLatencyCompensation();
    sendChangeMessage();
}
} // namespace cindral
