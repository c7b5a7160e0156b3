#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
class AudioEngine;

/** The audio I/O window's engine-side edits that need no window: naming a
    new mix and putting every channel's output back on its input's number.
    Message thread. */
namespace outputreset
{
/** "Mix N" for a stereo mix, "Wedge N" for a mono one, N the place plus one
    (one digit: places 0 to 7 read 1 to 8). */
juce::String mixName (bool stereo, int place);

/** Every channel in use that is not a pair's right half goes out, before
    its fader and not to Main, on the output numbered like its input (a
    stereo output on the even output below it); a channel whose output would
    run past `deviceOutputs` gets none. Main L/R goes nowhere; the mixes keep
    their outputs. A channel whose outputs an earlier channel already
    returns on gets none rather than a share of them (a stereo output moves
    down to the even output, onto a neighbour's); the returned notes name
    each such channel. */
juce::StringArray outputsOneToOne (AudioEngine& engine, int deviceOutputs);
} // namespace outputreset
} // namespace cindral
