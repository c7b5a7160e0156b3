#include "platform/AudioThread.h"

namespace platform
{
AudioThreadKind startAudioThread (juce::Thread& thread, int realtimePriority)
{
    juce::Thread::RealtimeOptions options;
    options.priority = juce::jlimit (0, 10, realtimePriority);

    if (thread.startRealtimeThread (options))
        return AudioThreadKind::realtime;

    // A refused real-time start leaves the thread object unstarted, so it can be started again.
    if (thread.startThread (juce::Thread::Priority::highest))
        return AudioThreadKind::highPriority;

    return AudioThreadKind::notStarted;
}

const char* describe (AudioThreadKind kind) noexcept
{
    switch (kind)
    {
        case AudioThreadKind::realtime:     return "real-time";
        case AudioThreadKind::highPriority: return "high priority";
        case AudioThreadKind::notStarted:   break;
    }
    return "not started";
}
} // namespace platform
