/*
 * Turns a fault reason into its user-facing sentence through one stateless switch, building a new
 * string on each call.
 */
#include "engine/EngineIds.h"

namespace cindral::fault
{
juce::String text (Reason reason)
{
    switch (reason)
    {
        case Reason::tooMuchCpu:        return "Used too much CPU and was bypassed. Your audio kept playing.";
        case Reason::invalidAudio:      return "Produced invalid audio and was bypassed. Your audio kept playing.";
        case Reason::unsupportedLayout: return "Needs a channel layout this strip can't provide, so it was bypassed.";
        case Reason::sandboxCrashed:    return "Crashed inside its sandbox. Only this plugin stopped; your audio kept playing.";
        case Reason::sandboxStalled:    return "Stopped responding, so it was bypassed. Your audio kept playing.";
        // Shares the default branch, so an integer cast to Reason that matches no enumerator also
        // gives an empty string.
        case Reason::none:
        default:                        return {};
    }
}
} // namespace cindral::fault
