#pragma once

#include "desk/DeskPlan.h"

#include <map>
#include <vector>

namespace cindral
{
class AudioEngine;
}

/** Making the engine's strips match a networked desk's: each desk strip
    becomes a channel that listens and returns on the device channels the
    desk uses for it, and strips take the desk's channel names. Message
    thread; channel fields are written with single atomic stores. */
namespace cindral::autoroute
{
/** A desk strip in the host's numbering: device inputs and outputs 0-based. */
struct HostStrip
{
    int channel = 0;             ///< desk channel, 1-based
    juce::String name;
    int input = 0;               ///< device input the strip listens to
    bool stereo = false;         ///< listens on input and input + 1
    int output = 0;              ///< device output it returns on
    bool outputStereo = false;   ///< returns on output and output + 1

    static HostStrip from (const wing::Strip& strip);
};

struct MirrorResult
{
    int made = 0;                ///< strips that got a channel
    int returning = 0;           ///< of those, strips that got a direct out
    juce::StringArray notes;     ///< what could not be matched, one line each
};

/** Rebuilds the channels from `strips` for an interface of `inputs` x
    `outputs`: one channel per strip (two for a stereo one), named after it,
    on its input and returning on its output before the fader; channels past
    the strips lose their direct outs and desk channels; Main L/R and every
    mix lose their outputs (the desk mixes). A return whose outputs an
    earlier strip already takes gets none: two returns on one output would
    reach the desk summed. */
MirrorResult mirror (AudioEngine& engine, const std::vector<wing::Strip>& strips, int inputs, int outputs);

/** The desk's name for a channel that hears device input `input` (0-based),
    from names keyed by 1-based link output; a stereo channel falls back to
    its right input's name and drops a trailing " R". False, leaving `name`
    alone, when the desk names neither. */
bool deskNameFor (const std::map<int, juce::String>& names, int input, bool stereo, juce::String& name);
} // namespace cindral::autoroute
