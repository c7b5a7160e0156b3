#pragma once

#include "desk/DeskDriver.h"
#include "desk/WingState.h"

namespace cindral::wing
{
/** Reads a WING's routing for computer-link group `io` ("USB" or "MOD")
    into `state`, one question at a time. False with a user message in
    `error` when the desk cannot be used; `state` is then to be discarded.
    Blocks for several hundred round trips: worker thread only. */
bool readState (Link& link, DeskState& state, juce::String& error,
                const remote::Progress& progress, const juce::String& io);
} // namespace cindral::wing
