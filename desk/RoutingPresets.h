#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
class AudioEngine;
}

/** Routing that follows the audio interface: presets for a given number of
    inputs and outputs, and the check after an interface changes. Each rewrites
    the engine's channel and bus fields one atomic store at a time (the audio
    thread may play one block half routed), ends with the engine's change
    message and says in plain words what it did. Message thread. */
namespace cindral::autoroute
{
/** The outcome of a routing operation, for the route banner. */
struct Result
{
    juce::String summary;     ///< set on every return
    juce::StringArray notes;  ///< one line per thing worth explaining; empty when there is nothing
    int channels = 0;         ///< channels set up
    int returned = 0;         ///< of those, channels that got an output to return on (1-to-1 only)
};

/** Plug-ins on a desk: channel N in on input N and back on output N, Main L/R off,
    the mixes on outputs the channels leave free. */
Result routeAsInserts (AudioEngine& engine, int inputs, int outputs);

/** Mixing in Pondera: every channel into Main L/R on outputs 1-2, the mixes after it. */
Result routeAsMixer (AudioEngine& engine, int inputs, int outputs);

/** Puts whatever points at an input or output the interface does not have back
    on a valid one, or switches it off. */
Result fixMissing (AudioEngine& engine, int inputs, int outputs);
} // namespace cindral::autoroute
