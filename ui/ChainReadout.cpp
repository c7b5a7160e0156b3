/*
 * Copies one insert slot's state out of an engine chain into plain values, so that a view can draw
 * it without holding on to the slot itself.
 */
#include "ui/ChainReadout.h"

#include "engine/InsertChain.h"

#include <algorithm>

namespace cindral
{
int slotCount (const InsertChain& chain)
{
    return chain.getNumSlots();
}

bool effectsOff (const InsertChain& chain)
{
    return chain.fxOff.load();
}

// When this returns false, `out` keeps its old contents, so a caller that reuses a readout must
// check the result.
bool readSlot (const InsertChain& chain, int index, SlotReadout& out)
{
    // The slot pointer is taken under the lock; its fields are read after it,
    // which is safe because slots are added and removed only on this thread.
    const auto* slot = chain.getSlot (index);
    if (slot == nullptr)
        return false;

    out.name = slot->description.name;
    out.manufacturer = slot->description.manufacturerName;
    out.loaded = slot->plugin != nullptr;
    out.sandboxed = slot->sandboxed != nullptr;
    out.sandboxFailed = slot->sandboxed != nullptr && slot->sandboxed->hasFailed();
    out.missedChunks = slot->sandboxed != nullptr ? slot->sandboxed->getMissedChunks() : 0;
    out.bypassed = slot->bypassed.load();
    out.faulted = slot->faulted.load();
    out.faultReason = slot->faultReason.load();
    out.cpuLoad = slot->cpuLoad.load();
    out.latencySamples = out.loaded ? slot->plugin->getLatencySamples() : 0;
    out.loadError = slot->offlineReason;
    out.takesSidechain = out.loaded && slot->hasSidechainBus;
    out.sidechainFed = std::any_of (slot->keys.begin(), slot->keys.end(), [] (int k) { return k != 0; });
    // A stored open flag counts only while there is an instance and its sandbox, if it has one,
    // hasn't failed.
    out.editorOpen = out.loaded && slot->editorOpen && ! out.sandboxFailed;
    return true;
}

bool isOwnMaker (const juce::String& manufacturer)
{
    // Matches anywhere in the name, so extra words around it don't matter.
    return manufacturer.containsIgnoreCase ("Halvo Audio") || manufacturer.containsIgnoreCase ("Tamsel");
}
} // namespace cindral
