/*
 * Keeps a slot's plug-in and its sandbox pointer in step, and hands faults and key delay lines to
 * the audio thread through atomics, so that thread needs no lock to read them.
 */
#include "engine/InsertSlot.h"

#include "engine/EngineIds.h"

namespace cindral
{
InsertSlot::InsertSlot() : uid (newUid())
{
    for (auto& k : keyTargets) k.store (0);
    for (auto& k : keyDelays) k.store (0);
}

InsertSlot::~InsertSlot()
{
    // The audio thread may still hold the published pointer only while the
    // slot is in a chain; by now it is not.
    keyRing.store (nullptr);
}

juce::String InsertSlot::newUid()
{
    return juce::Uuid().toString().toLowerCase().substring (0, 12);
}

void InsertSlot::setPlugin (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    // Cast before the move, which leaves `instance` null; a null or in-process plug-in gives null
    // here.
    sandboxed = dynamic_cast<SandboxHealth*> (instance.get());
    plugin = std::move (instance);
}

std::unique_ptr<juce::AudioPluginInstance> InsertSlot::takePlugin()
{
    sandboxed = nullptr;
    return std::move (plugin);
}

void InsertSlot::setFault (fault::Reason reason) noexcept
{
    faultReason.store (reason);
    faulted.store (true);
}

void InsertSlot::clearFault() noexcept
{
    // Zeroed before the flag drops: left at 24, the count would let a single over-budget block
    // fault the plug-in again.
    overBudgetBlocks.store (0);
    faultReason.store (fault::Reason::none);
    faulted.store (false);
}

juce::String InsertSlot::faultText() const
{
    return faulted.load() ? fault::text (faultReason.load()) : juce::String();
}

int InsertSlot::activeLatencySamples() const
{
    if (plugin == nullptr || bypassed.load() || faulted.load())
        return 0;
    return juce::jmax (0, plugin->getLatencySamples());
}

void InsertSlot::ensureKeyRing()
{
    // Existing lines are never replaced, since the audio thread may be reading them.
    if (keyRingStorage != nullptr)
        return;

    // 4 x 2 x 16384 = 131072 floats, zeroed so that a delay reads silence until its line has
    // filled.
    const size_t length = (size_t) maxKeys * 2 * keyRingLength;
    keyRingStorage.reset (new float[length]());
    keyRing.store (keyRingStorage.get());
}
} // namespace cindral
