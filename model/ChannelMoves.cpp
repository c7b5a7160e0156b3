/*
 * Moves channels between records and repairs what refers to them by index. A layout change takes
 * the affected channels out into Held objects, puts them back at their new places with putAll,
 * then calls remap once for that move and finish at the end. Until remap has run, sidechain keys,
 * user keys and scenes still speak in old indexes, so putAll must come before it. Plug-in slots
 * travel by pointer and are not rebuilt on the way.
 */
#include "model/ChannelMoves.h"

#include "engine/AudioEngine.h"
#include "engine/EngineIds.h"
#include "engine/InsertSlot.h"
#include "engine/MixSettings.h"
#include "model/SafeValues.h"
#include "model/SceneManager.h"
#include "model/Session.h"
#include "model/SessionIds.h"
#include "model/SessionRestore.h"
#include "model/UserKeys.h"

#include <algorithm>
#include <map>

namespace cindral::channelops
{
// Defined here, where InsertSlot is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete a slot.
Held::~Held() = default;

Held take (AudioEngine& engine, int index)
{
    auto& ch = *engine.channels[(size_t) index];

    Held held;
    held.settings = session::captureChannel (engine, index, false);
    // A channel that follows its own index would hear a different input at
    // its new index; it keeps the one it has.
    if (ch.input.load() < 0)
        held.settings.setProperty (session::ids::input, index, nullptr);
    held.stereo = ch.stereo.load();
    held.outputWidth = ch.outWidth.load();
    held.fxOff = ch.chain.fxOff.load();

    // Taking the first slot each time keeps the chain order. A null slot ends the loop, which
    // would otherwise spin if the count did not go down.
    while (ch.chain.getNumSlots() > 0)
    {
        auto slot = ch.chain.removeInsert (0);
        if (slot == nullptr)
            break;
        held.slots.push_back (std::move (slot));
    }
    return held;
}

void put (AudioEngine& engine, int index, Held& held)
{
    auto& ch = *engine.channels[(size_t) index];

    session::restoreChannelSettings (engine, index, held.settings);
    if (held.stereo)
    {
        juce::String ignored;
        engine.setChannelStereo (index, true, ignored);
    }
    engine.setChannelOutputWidth (index, held.outputWidth);

    for (auto& slot : held.slots)
        ch.chain.addInsert (std::move (slot), -1);
    // The moved pointers are null by now; clearing them keeps a second put from adding empty
    // slots.
    held.slots.clear();
    settings::setEffectsOff (ch.chain, held.fxOff);
}

namespace
{
    template <typename Visit>
    void forEachSlot (AudioEngine& engine, Visit&& visit)
    {
        for (int chainId : engine.getAllChainIds())
            if (auto* chain = engine.chainFor (chainId))
                for (int i = 0; auto* slot = chain->getSlot (i); ++i)
                    visit (*slot);
    }

    // Each key packs a source number and flags. Only the source is renumbered, and the flags are
    // packed back in. Keys of zero or below and keys whose source is not a channel pass unchanged,
    // while a key to a removed channel is dropped. If channel 3 goes, a key on 3 disappears and
    // one on 5 becomes 4.
    std::vector<int> remapKeys (const std::vector<int>& keys, const Mapping& mapping)
    {
        std::vector<int> kept;
        for (int key : keys)
        {
            if (key > 0)
            {
                const int channel = keysource::channelOf (key % storedkey::divisor);
                if (channel >= 0)
                {
                    const int to = mapping (channel);
                    if (to < 0 || to >= numChannelRecords)
                        continue;
                    key = storedkey::encode (keysource::forChannel (to), storedkey::flagsOf (key));
                }
            }
            kept.push_back (key);
        }
        return kept;
    }

    // The new list is built from the old numbers, so no entry is mapped twice. Invalid and removed
    // channels fall out, and a channel listed twice is kept once.
    void remapUserKeys (AudioEngine& engine, const Mapping& mapping)
    {
        for (auto& key : engine.userKeys.keys)
        {
            std::vector<int> list;
            for (int n : key.channels)
            {
                const int to = n >= 0 && n < numChannelRecords ? mapping (n) : -1;
                if (to >= 0 && to < numChannelRecords && std::find (list.begin(), list.end(), to) == list.end())
                    list.push_back (to);
            }
            key.channels = std::move (list);
        }
    }

    void remapScenes (AudioEngine& engine, const Mapping& mapping)
    {
        // A ValueTree is a shared handle, so the edits are made on a deep copy and reach the scene
        // manager only through fromTree.
        auto tree = engine.sceneManager.toTree().createCopy();

        for (auto scene : tree)
        {
            if (! scene.hasType (ids::scene))
                continue;

            auto mix = scene.getChildWithName (ids::mix);
            // Runs backwards because removing a child shifts the ones after it.
            for (int i = mix.getNumChildren() - 1; i >= 0; --i)
            {
                auto entry = mix.getChild (i);
                if (! entry.hasType (ids::channel))
                    continue;

                // An unusable index falls back to -1, and its entry is removed like that of a
                // deleted channel.
                const int old = safe::choice (entry.getProperty (ids::index), 0, numChannelRecords - 1, -1);
                const int to = old >= 0 ? mapping (old) : -1;
                if (to < 0 || to >= numChannelRecords)
                    mix.removeChild (i, nullptr);
                else
                    entry.setProperty (ids::index, to, nullptr);
            }
        }

        engine.sceneManager.fromTree (tree);
    }
} // namespace

void putAll (AudioEngine& engine, int first, std::vector<Held>& held)
{
    // Slots are known by address, which stays the same while ownership moves between chain and
    // Held. The first pass records the slots still in chains, the second those being held.
    std::map<const InsertSlot*, std::vector<int>> keys;
    forEachSlot (engine, [&keys] (InsertSlot& slot) { keys[&slot] = slot.keys; });
    for (auto& h : held)
        for (auto& slot : h.slots)
            keys[slot.get()] = slot->keys;

    for (size_t k = 0; k < held.size(); ++k)
        put (engine, first + (int) k, held[k]);

    // Runs after the last put, since any of the puts may pair records and strip keys. The keys go
    // back in old numbering, ready for remap.
    forEachSlot (engine, [&keys] (InsertSlot& slot)
    {
        if (auto it = keys.find (&slot); it != keys.end())
            slot.keys = it->second;
    });
}

void remap (AudioEngine& engine, const Mapping& mapping)
{
    forEachSlot (engine, [&mapping] (InsertSlot& slot) { slot.keys = remapKeys (slot.keys, mapping); });
    remapUserKeys (engine, mapping);
    remapScenes (engine, mapping);
}

void finish (AudioEngine& engine)
{
    const int inUse = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int n = 0; n < inUse; ++n)
    {
        auto& ch = *engine.channels[(size_t) n];
        // Undoes the explicit input set by take once a channel is back at its own number: input 4
        // on channel 4 follows the index again, while input 4 on channel 5 stays explicit.
        if (ch.input.load() == n)
            settings::setOwnInput (ch);
    }

    engine.updateFocusRoles();
    engine.updateLatencyCompensation();
    engine.applyKeys();
    engine.sendChangeMessage();
}
} // namespace cindral::channelops
