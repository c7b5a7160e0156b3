#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
class AudioEngine;
}

/** The engine keeps each routing on its source (the main bus and each aux bus
    hold their outputs, each channel its direct output). The output map turns
    that around for the views that work per device output: what feeds one
    output, what a feed is called, and making one feed the only one on an
    output. Message thread only. */
namespace cindral::outputs
{
/** One feed of a device output. */
struct Source
{
    static constexpr int nothing = 0;
    static constexpr int mainMix = 1;
    static constexpr int auxBus = 2;
    static constexpr int channel = 3;   ///< a channel's direct output

    int kind = nothing;
    int index = -1;   ///< aux bus place 0..7 or channel index; -1 for the main mix
    int side = 0;     ///< 0 the left (or only) leg, 1 the right leg
};

/** What feeds device output `output` (0-based): the main mix, then the active
    aux buses in place order, then the channels in use. The right half of a
    stereo input pair is never listed: it has no output of its own. */
juce::Array<Source> on (AudioEngine& engine, int output);

/** The display name of a feed: "Main L", a bus or channel name with " L" or
    " R" when it is a pair, or "Nothing". */
juce::String name (AudioEngine& engine, const Source& source);

/** Makes `source` the only feed of `output` (a channel with a paired direct
    output takes the whole even-aligned pair) and sends the engine's change
    message. A kind of `nothing` just clears the output. Outputs beyond the
    device are refused; with no device, 0..15 are accepted so that a desk can
    be planned offline. */
void assign (AudioEngine& engine, int output, const Source& source);
} // namespace cindral::outputs
