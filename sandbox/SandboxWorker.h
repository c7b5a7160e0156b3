#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace cindral::sandbox
{
/** The child side of the sandbox: hosts one other maker's plug-in for one
    insert slot (or scans plug-in files), answers the host's requests on the
    message thread, shows the plug-in's editor in a window of its own and
    processes the slot's audio from the shared block on a real-time thread.

    A crash or hang of the plug-in takes only this process down.
*/
class SandboxWorker : public juce::ChildProcessWorker,
                      private juce::Thread
{
public:
    /** onConnectionLost runs on the message thread when the host is gone. */
    explicit SandboxWorker (std::function<void()> onConnectionLost);
    ~SandboxWorker() override;

    /** Connects to the host's pipe named by the worker argument. */
    bool connect (const juce::String& commandLine);

    /** When the host is gone but this process's message thread is stuck in a
        plug-in, nothing would ever end the process: with this set, the
        connection side ends the process itself after a short grace. */
    void endProcessWhenHostIsLost (int graceMs);

    void handleMessageFromCoordinator (const juce::MemoryBlock&) override;
    void handleConnectionLost() override;

    /** The real-time priority (0-10) of the audio loop: the lowest there is.
        A third-party plug-in that spins must never outrank the host's audio
        thread or the audio server, and every real-time audio thread on the
        machine runs above the lowest real-time priority. */
    static constexpr int audioPriority = 0;

    /** Answers one request; public so the dispatch can be driven in one process. */
    juce::ValueTree handle (const juce::ValueTree& request);

private:
    struct Impl;

    void run() override;
    void reply (const juce::ValueTree& request, juce::ValueTree answer);

    std::unique_ptr<Impl> impl;
    std::function<void()> onConnectionLost;
    std::shared_ptr<std::atomic<bool>> active;
    std::atomic<int> exitGraceMs { -1 };
    std::atomic<bool> exitArmed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SandboxWorker)
};
} // namespace cindral::sandbox
