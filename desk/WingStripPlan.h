#pragma once

#include "desk/DeskPlan.h"
#include "desk/WingState.h"

namespace cindral::wing
{
/** Plans the desk changes that make a WING match the host's strips: each
    strip's desk channel gets its Main source on the output the strip listens
    to (only when that output is off or already right), its Alt source on the
    input the strip returns on, and follows its Alt source; the global Alt
    switch goes on. Strips are taken in the order given. An output that an
    earlier strip of the same plan claimed counts as carrying that strip's
    source, so two strips can never both claim one output. Pure: sends nothing. */
Plan planFromPondera (const DeskState& state, const std::vector<Strip>& strips);
} // namespace cindral::wing
