#pragma once

#include "desk/DeskPlan.h"
#include "desk/WingState.h"

namespace cindral::wing
{
/** Plans routing desk channels 1 to `lastChannel` through the computer:
    each channel's Main source is copied onto a free computer-link output,
    its Alt source points at a free computer-link input for the processed
    return, it follows its Alt source, and the global Alt switch goes on.
    Only values that differ from the snapshot become changes; what cannot be
    routed is explained in `left`. Pure: sends nothing. */
Plan planThroughPondera (const DeskState& state, int lastChannel);
} // namespace cindral::wing
