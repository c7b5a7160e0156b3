#pragma once

#include "desk/DeskDriver.h"
#include "desk/X32State.h"

namespace cindral::x32
{
/** Channels per direction for a card mode read from the desk. */
int cardChannelsForMode (int mode);

/** Reads the desk's routing in 95 queries (switch, blocks, links, channel
    names and sources, card mode). False with a user message in `error` as
    soon as a question goes unanswered; the card's mode is optional: unanswered
    twice, a 16-channel card is assumed and `cardChannelsRead` is false. */
bool readState (wing::Link& link, DeskState& state, juce::String& error, const remote::Progress& progress);
} // namespace cindral::x32
