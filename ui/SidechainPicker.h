#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cindral
{
class AudioEngine;

/** The small window in which the engineer picks what keys a plug-in's
    sidechain: every source the engine offers for the chain, with a tick box
    each and, for a ticked channel, PRE/POST and MUTE. Each change is written
    to the engine at once; the window re-reads the engine five times a second
    and closes itself when its plug-in is gone. Message thread. */
namespace sidechain
{
/** The picker for the plug-in in `slot` of chain `chainId`, for the main
    window to show in a call-out box; null unless that slot holds a loaded
    plug-in with a sidechain input. */
std::unique_ptr<juce::Component> createPanel (AudioEngine& engine, int chainId, int slot);

/** The position in `keys` of the key taken from `source` (a key-source
    id, see engine/EngineIds.h), or -1. */
int keyIndexOf (const std::vector<int>& keys, int source);

/** The height of the call-out content for a list `listHeight` px high. */
int boxHeightFor (int listHeight);
} // namespace sidechain
} // namespace cindral
