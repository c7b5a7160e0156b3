#pragma once

namespace cindral
{
/** What an insert chain asks of a plug-in that runs in a sandbox worker.

    The sandbox proxy is itself a juce::AudioPluginInstance and also derives
    from this, so a slot holds it exactly like an in-process plug-in and
    InsertSlot::setPlugin recognises it. Keeping the engine to this one
    interface lets the engine build without the sandbox. Both calls are made
    on the audio thread right after the proxy's processBlock: they must not
    block. */
class SandboxHealth
{
public:
    virtual ~SandboxHealth() = default;

    /** The worker crashed, stalled, or its process is no longer running. */
    virtual bool hasFailed() const noexcept = 0;

    /** The worker stopped answering in time (wins over a crash when both are set). */
    virtual bool isStalled() const noexcept = 0;
};
} // namespace cindral
