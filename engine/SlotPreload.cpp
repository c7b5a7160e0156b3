/*
 * Starts one batch of sandbox workers for a list of plug-in requests and hands each outcome out
 * once. The constructor makes the object the engine's current preload and the destructor puts the
 * previous one back, so nested preloads must end in reverse order. The keys, the taken flags and
 * the batch share one index.
 */
#include "engine/SlotPreload.h"

#include "engine/AudioEngine.h"
#include "sandbox/SandboxBatchLoader.h"

namespace cindral
{
namespace
{
juce::String keyOf (const juce::PluginDescription& description, int busChannels)
{
    return description.createIdentifierString() + "/" + juce::String (busChannels);
}
} // namespace

SlotPreload::SlotPreload (AudioEngine& e, const std::vector<SlotRequest>& requests)
    : engine (e), outer (e.preload), sampleRate (e.sampleRate.load()), blockSize (e.blockSize.load())
{
    std::vector<sandbox::PluginToLoad> list;
    for (const auto& request : requests)
    {
        // Skipped before either push, so that keys and list stay in step.
        if (engine.runsInProcess (engine.trustedManufacturer (request.description)))
            continue;
        list.push_back ({ request.description, request.busChannels });
        keys.push_back (keyOf (request.description, request.busChannels));
    }
    taken.assign (keys.size(), false);

    if (! list.empty())
        batch = std::make_unique<sandbox::BatchLoad> (std::move (list), sampleRate, blockSize);
    engine.preload = this;
}

SlotPreload::~SlotPreload()
{
    engine.preload = outer;
}

bool SlotPreload::take (const juce::PluginDescription& description, int busChannels, double rate, int block,
                        std::unique_ptr<sandbox::SandboxedPlugin>& plugin, juce::String& error)
{
    // Workers started for another rate or block size would not be what a
    // creation now makes.
    if (batch == nullptr || rate != sampleRate || block != blockSize)
        return false;

    const auto key = keyOf (description, busChannels);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Two equal requests share a key: the first call takes entry 0, the second passes over it
        // and takes entry 1.
        if (taken[i] || keys[i] != key)
            continue;

        taken[i] = true;
        auto outcome = batch->take ((int) i);
        plugin = std::move (outcome.plugin);
        error = outcome.error;
        // True even when plugin is null: the request is used up either way.
        return true;
    }
    return false;
}
} // namespace cindral
