#include "engine/EngineIds.h"

namespace cindral::fault
{
juce::String text (int reason)
{
    switch (reason)
    {
        case tooMuchCpu:        return "Used too much CPU and was bypassed. Your audio kept playing.";
        case invalidAudio:      return "Produced invalid audio and was bypassed. Your audio kept playing.";
        case unsupportedLayout: return "Needs a channel layout this strip can't provide, so it was bypassed.";
        case sandboxCrashed:    return "Crashed inside its sandbox. Only this plugin stopped; your audio kept playing.";
        case sandboxStalled:    return "Stopped responding, so it was bypassed. Your audio kept playing.";
        default:                return {};
    }
}
} // namespace cindral::fault
