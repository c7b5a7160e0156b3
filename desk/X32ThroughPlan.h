#pragma once

#include "desk/X32State.h"

namespace cindral::x32
{
/** Why block `b` cannot go through the computer as the desk stands (its REC
    source plays from the card, lies beyond the card's channels, or is not an
    input); empty when it can. Sending a non-input to the card and back would
    make a loop, and card returns beyond the card's size do not exist. */
juce::String blockRefusal (const DeskState& state, int block);

/** The changes that take desk channels 1..`lastChannel` (whole blocks of 8)
    through the computer: card outputs send the REC sources, PLAY listens to
    the card, and the desk switches to PLAY. Blocks left out keep PLAY equal
    to REC so they still hear their own sources after the switch. */
wing::Plan planThroughPondera (const DeskState& state, int lastChannel);
} // namespace cindral::x32
