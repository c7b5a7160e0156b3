#include "model/ChainPresets.h"

#include "engine/AudioEngine.h"
#include "engine/SlotPreload.h"

namespace cindral::chainpresets
{
namespace
{
    juce::String quoted (const juce::String& name)
    {
        return "\"" + name + "\"";
    }

    /** Aux bus places are offered only while they hold a bus. */
    InsertChain* chainToLoad (AudioEngine& engine, int chainId)
    {
        if (chainid::isAuxBus (chainId))
        {
            auto* bus = engine.auxBus (chainId - chainid::firstAuxBus);
            if (bus == nullptr || ! bus->active.load())
                return nullptr;
        }
        return engine.chainFor (chainId);
    }

    /** The same plug-in installed here under another path or identifier, or
        failing that, under another format: presets travel between computers
        (and between Brightfold and this application) where plug-ins are
        installed differently. */
    std::optional<juce::PluginDescription> installedInstead (AudioEngine& engine,
                                                             const juce::PluginDescription& wanted)
    {
        const auto installed = engine.knownPlugins.getTypes();

        for (const auto& candidate : installed)
            if (candidate.pluginFormatName == wanted.pluginFormatName && candidate.uniqueId == wanted.uniqueId
                && candidate.name == wanted.name && candidate.fileOrIdentifier != wanted.fileOrIdentifier)
                return candidate;

        for (const auto& candidate : installed)
            if (candidate.name == wanted.name && candidate.manufacturerName == wanted.manufacturerName
                && candidate.pluginFormatName != wanted.pluginFormatName)
                return candidate;

        return std::nullopt;
    }

    std::unique_ptr<InsertSlot> slotFor (AudioEngine& engine, const Entry& entry, int busChannels,
                                         juce::String& firstError)
    {
        if (auto slot = engine.createSlot (entry.description, firstError, busChannels))
            return slot;

        if (auto instead = installedInstead (engine, entry.description))
        {
            juce::String ignored;
            return engine.createSlot (*instead, ignored, busChannels);
        }
        return {};
    }
} // namespace

LoadResult load (AudioEngine& engine, const Preset& preset, int chainId, bool replace)
{
    LoadResult result;

    std::unique_ptr<juce::XmlElement> root;
    if (! read (preset.file, &root).has_value())
    {
        result.error = "The preset " + quoted (preset.name) + " couldn't be read.";
        return result;
    }

    auto* chain = chainToLoad (engine, chainId);
    if (chain == nullptr)
    {
        result.error = "That channel or bus isn't there any more.";
        return result;
    }

    const auto entries = entriesOf (*root);

    // Every entry that reads goes in (offline when it cannot run), so a preset
    // with none would only leave the chain empty: it replaces nothing.
    if (replace && ! entries.isEmpty())
        for (int index = chain->getNumSlots() - 1; index >= 0; --index)
            engine.removePlugin (chainId, index);

    // Every plug-in that fits starts its sandbox worker now; each entry below
    // takes its own as it is reached.
    std::vector<SlotRequest> requests;
    for (const auto& entry : entries)
        if (chain->getNumSlots() + (int) requests.size() < InsertChain::maxSlots)
            requests.push_back ({ entry.description, chain->busChannels.load() });
    const SlotPreload preload (engine, requests);

    int added = 0;
    for (const auto& entry : entries)
    {
        if (chain->getNumSlots() >= InsertChain::maxSlots)
        {
            result.error = "Some plugins didn't fit: a chain holds " + juce::String (InsertChain::maxSlots) + ".";
            break;
        }

        juce::String firstError;
        auto slot = slotFor (engine, entry, chain->busChannels.load(), firstError);

        if (slot != nullptr)
        {
            if (! entry.state.isEmpty() && slot->plugin != nullptr)
                slot->plugin->setStateInformation (entry.state.getData(), (int) entry.state.getSize());
            ++result.loaded;
        }
        else
        {
            slot = std::make_unique<InsertSlot>();
            slot->description = entry.description;
            slot->savedState = entry.state;
            slot->offlineReason = firstError.isNotEmpty() ? firstError : juce::String ("Not installed on this computer.");
            result.offline.add (entry.description.name);
        }

        slot->bypassed.exchange (entry.bypassed);
        chain->addInsert (std::move (slot), -1);
        ++added;
    }

    if (added == 0 && result.error.isEmpty())
        result.error = "The preset " + quoted (preset.name) + " has no plugins.";

    engine.updateLatencyCompensation();
    engine.sendChangeMessage();
    return result;
}
} // namespace cindral::chainpresets
