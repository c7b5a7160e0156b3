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
    if (! runsInProcess (trustedManufacturer (description)))
        return createSandboxedSlot (description, error, busChannels);

    auto instance = formatManager.createPluginInstance (description, sampleRate.load(), blockSize.load(), error);
    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "Couldn't load " + description.name + ".";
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

bool AudioEngine::restartSlot (int chainId, int index, juce::String& error)
{
    auto* chain = chainFor (chainId);
    if (chain == nullptr)
        return false;

    auto* old = chain->getSlot (index);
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

    auto fresh = recreate (*old, state, chain->busChannels.load(), error);
    if (fresh == nullptr)
        return false;

    chain->replaceInsert (index, std::move (fresh));
    updateLatencyCompensation();
    sendChangeMessage();
    return true;
}

bool AudioEngine::bringOnline (int chainId, int index, juce::String& error)
{
    auto* chain = chainFor (chainId);
    if (chain == nullptr)
        return false;

    auto* old = chain->getSlot (index);
    if (old == nullptr)
        return false;
    if (old->plugin != nullptr)
        return true;

    auto fresh = recreate (*old, old->savedState, chain->busChannels.load(), error);
    if (fresh == nullptr)
    {
        old->offlineReason = error;
        return false;
    }

    chain->replaceInsert (index, std::move (fresh));
    updateLatencyCompensation();
    sendChangeMessage();
    return true;
}
} // namespace cindral
