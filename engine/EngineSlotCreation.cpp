// Making the plug-in of an insert slot, in the application's process; the
// sandbox half of the decision is in EngineSandboxSlots.cpp.

#include "engine/AudioEngine.h"

namespace cindral
{
bool AudioEngine::runsInProcess (const juce::String& manufacturer) const
{
    if (manufacturer.containsIgnoreCase ("Halvo Audio"))
        return true;
    if (! sandboxThirdParty.load())
        return true;
    return manufacturer.containsIgnoreCase ("Tamsel");
}

std::unique_ptr<InsertSlot> AudioEngine::createSlot (const juce::PluginDescription& description,
                                                     juce::String& error, int busChannels)
{
    const bool inProcess = runsInProcess (trustedManufacturer (description));
    auto instance = inProcess ? pluginFormats().createPluginInstance (description, sampleRate.load(), blockSize.load(), error)
                              : createSandboxedPlugin (description, error, busChannels);
    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "Couldn't load " + description.name + (inProcess ? "." : " in its sandbox.");
        return {};
    }

    auto slot = std::make_unique<InsertSlot>();
    slot->description = description;
    slot->hasSidechainBus = instance->getBusCount (true) >= 2;
    slot->setPlugin (std::move (instance));
    return slot;
}

std::unique_ptr<InsertSlot> AudioEngine::recreate (InsertSlot& old, const juce::MemoryBlock& state,
                                                   int busChannels, juce::String& error)
{
    auto fresh = createSlot (old.description, error, busChannels);
    if (fresh == nullptr)
        return {};

    if (state.getSize() > 0 && fresh->plugin != nullptr)
        fresh->plugin->setStateInformation (state.getData(), (int) state.getSize());

    fresh->bypassed.exchange (old.bypassed.load());
    fresh->keys = old.keys;
    fresh->sidechainOn = ! fresh->keys.empty();
    // User keys find plug-ins by identity: a restarted plug-in is still the
    // one the user assigned, so it keeps it.
    fresh->uid = old.uid;
    return fresh;
}

InsertSlot* AudioEngine::slotAt (int chainId, int index)
{
    auto* chain = chainFor (chainId);
    return chain != nullptr ? chain->getSlot (index) : nullptr;
}

bool AudioEngine::replaceSlot (int chainId, int index, const juce::MemoryBlock& state, juce::String& error)
{
    auto& chain = *chainFor (chainId);
    auto fresh = recreate (*chain.getSlot (index), state, chain.busChannels.load(), error);
    if (fresh == nullptr)
        return false;

    chain.replaceInsert (index, std::move (fresh));
    updateLatencyCompensation();
    sendChangeMessage();
    return true;
}

bool AudioEngine::restartSlot (int chainId, int index, juce::String& error)
{
    auto* old = slotAt (chainId, index);
    if (old == nullptr)
        return false;

    // A loaded plug-in is asked for what it holds now: the saved state is only
    // what the session last stored, and a restart must not undo the edits since.
    juce::MemoryBlock state;
    if (old->sandboxed != nullptr)
        state = sandboxedStateOf (*old);
    else if (old->plugin != nullptr)
        old->plugin->getStateInformation (state);
    else
        state = old->savedState;

    return replaceSlot (chainId, index, state, error);
}

bool AudioEngine::bringOnline (int chainId, int index, juce::String& error)
{
    auto* old = slotAt (chainId, index);
    if (old == nullptr)
        return false;
    if (old->plugin != nullptr)
        return true;

    if (replaceSlot (chainId, index, old->savedState, error))
        return true;
    old->offlineReason = error;
    return false;
}
} // namespace cindral
