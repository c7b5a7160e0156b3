#pragma once

#include "desk/X32State.h"

#include <map>

namespace cindral::x32
{
/** Block `b` sends its REC inputs to the card and PLAY listens to the card's returns. */
bool isBlockThrough (const DeskState& state, int block);

/** The host strips a desk routed through the computer needs, in input order;
    explains every block that is not through in `problems`. */
std::vector<wing::Strip> stripsOf (const DeskState& state, juce::StringArray& problems);

/** Card channel (1..32) to the name of the desk channel that hears the input it carries. */
std::map<int, juce::String> namesOf (const DeskState& state);

/** The desk routing that makes each host strip's card channels work, block by
    block, refusing what the desk cannot do. Blocks no strip uses keep PLAY
    equal to REC, so switching the desk to PLAY leaves them on their sources. */
wing::Plan planFromPondera (const DeskState& state, const std::vector<wing::Strip>& strips);
} // namespace cindral::x32
