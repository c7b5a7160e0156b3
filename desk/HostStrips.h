#pragma once

#include "desk/DeskPlan.h"

namespace cindral
{
class AudioEngine;
}

namespace cindral::wing
{
/** The host's channel strips as a desk sees them, for planning the desk from
    Pondera: every channel in use that returns to a desk channel on a direct
    output, in channel order (right halves of stereo pairs are part of their
    left half). Device numbers become 1-based computer-link numbers. Message thread. */
std::vector<Strip> hostStrips (const AudioEngine& engine);
} // namespace cindral::wing
