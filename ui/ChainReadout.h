#pragma once

#include "engine/EngineIds.h"

#include <juce_core/juce_core.h>

namespace cindral
{
class InsertChain;

/** What a view needs of one insert slot, copied out of the chain. Views read
    chains only through the two functions below, so a change in how the
    engine publishes its slot list is one edit here. */
struct SlotReadout
{
    juce::String name, manufacturer;
    bool loaded = false;          ///< a plug-in instance is present
    bool sandboxed = false;
    bool sandboxFailed = false;   ///< the worker crashed or stalled
    bool bypassed = false;
    bool faulted = false;
    fault::Reason faultReason = fault::Reason::none;
    float cpuLoad = 0.0f;
    int latencySamples = 0;       ///< the plug-in's own report, 0 when not loaded
    int missedChunks = 0;         ///< a sandboxed plug-in's answers that came too late and passed dry
    juce::String loadError;
    bool takesSidechain = false;
    bool sidechainFed = false;    ///< a non-zero key is stored
    bool editorOpen = false;
};

/** The chain's slot count (one short read under the chain's lock). */
int slotCount (const InsertChain& chain);

/** The chain's FX-off flag. */
bool effectsOff (const InsertChain& chain);

/** Fills `out` from the slot at `index`; false when the chain has none there. */
bool readSlot (const InsertChain& chain, int index, SlotReadout& out);

/** True for the maker's own plug-ins (by manufacturer name, any case). */
bool isOwnMaker (const juce::String& manufacturer);
} // namespace cindral
