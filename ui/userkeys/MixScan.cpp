/*
 * Reads the engine and lists what a user key can act on: channels, plug-ins, mixes and scenes.
 * `pluginGroups` goes through the standalone channels, the active aux buses and the main bus, with
 * `addGroup` turning each chain into a group. `targetSources` flattens those groups and adds the
 * mixes and scene names. Nothing is cached, so a caller has to ask again after the engine changes.
 */
#include "ui/userkeys/MixScan.h"
#include "model/SceneManager.h"

#include "engine/AudioEngine.h"
#include "engine/InsertSlot.h"
#include "ui/Theme.h"

namespace cindral::userkeys
{
namespace
{
// Each item repeats its chain's id and name, so it can still be placed once `targetSources` has
// taken it out of its group. A chain without plug-ins adds no group.
void addGroup (std::vector<PluginGroup>& groups, InsertChain& chain, int id, const juce::String& name, juce::Colour bar)
{
    PluginGroup group { id, name, bar, {} };
    for (int i = 0; i < chain.getNumSlots(); ++i)
        if (auto* slot = chain.getSlot (i))
            group.items.push_back ({ id, name, slot->description.name, slot->uid });
    if (! group.items.empty())
        groups.push_back (std::move (group));
}
} // namespace

std::vector<int> standaloneChannels (const AudioEngine& engine)
{
    std::vector<int> list;
    // Holds the count between 0 and the number of records, so the loop cannot run past them.
    const int count = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    // The right half of a pair is left out. With 3 as the right half, channels 0 to 4 give 0, 1,
    // 2, 4, so a position in the list is not a channel number.
    for (int c = 0; c < count; ++c)
        if (! engine.channels[(size_t) c]->pairedRight.load())
            list.push_back (c);
    return list;
}

std::vector<PluginGroup> pluginGroups (AudioEngine& engine)
{
    std::vector<PluginGroup> groups;
    for (int c : standaloneChannels (engine))
    {
        auto& ch = *engine.channels[(size_t) c];
        addGroup (groups, ch.chain, chainid::forChannel (c), ch.name, juce::Colour (ch.colour));
    }
    for (int b = 0; b < numAuxBuses; ++b)
    {
        auto& bus = *engine.auxBuses[(size_t) b];
        // Skipping an idle bus does not renumber the others: `b` stays the bus's own index in the
        // id.
        if (bus.active.load())
            addGroup (groups, bus.chain, chainid::forAuxBus (b), bus.name, theme::colour::sage);
    }
    addGroup (groups, engine.mainBus.chain, chainid::mainBus, "Main L/R", theme::colour::brass);
    return groups;
}

TargetSources targetSources (AudioEngine& engine)
{
    TargetSources s;
    for (int b = 0; b < numAuxBuses; ++b)
        if (engine.auxBuses[(size_t) b]->active.load())
            s.mixes.push_back ({ b, engine.auxBuses[(size_t) b]->name });

    auto& scenes = engine.sceneManager;
    for (int i = 0; i < scenes.getNumScenes(); ++i)
        if (auto* scene = scenes.getScene (i))
            s.scenes.add (scene->name);

    // Keeps the order of the groups: channels, then aux buses, then main.
    for (const auto& g : pluginGroups (engine))
        for (const auto& item : g.items)
            s.plugins.push_back (item);
    return s;
}
} // namespace cindral::userkeys
