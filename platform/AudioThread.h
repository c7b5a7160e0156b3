#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** How an audio thread was actually started. */
enum class AudioThreadKind
{
    realtime,      ///< real-time scheduling was granted
    highPriority,  ///< real-time was refused; an ordinary thread at the highest priority runs instead
    notStarted     ///< neither could be started
};

/** Starts a thread that has to keep up with audio.

    Asks for real-time scheduling at the given priority (0-10) first. Without
    real-time rights (normal in containers and for unprivileged users) Linux
    refuses that and the thread would never run, which would stall every
    sandboxed plug-in; so it falls back to the highest ordinary priority.
*/
AudioThreadKind startAudioThread (juce::Thread& thread, int realtimePriority);

const char* describe (AudioThreadKind kind) noexcept;
} // namespace platform
