#pragma once

#include <juce_core/juce_core.h>

#include <semaphore.h>

namespace cindral::sandbox
{
/** One POSIX named semaphore. The side that creates it owns the name and
    unlinks it when the handle goes; the other side only opens it. */
class IpcSignal
{
public:
    IpcSignal() = default;
    ~IpcSignal();

    /** Creates the semaphore exclusively (mode 0600, count 0), first removing
        a stale one of the same name. name starts with "/". */
    bool create (const juce::String& name);

    /** Opens an existing semaphore without creating it. */
    bool open (const juce::String& name);

    /** Closes the handle and, when this side created it, unlinks the name. */
    void close();

    bool isOpen() const noexcept { return handle != nullptr; }
    const juce::String& getName() const noexcept { return name; }

    /** Never blocks; safe on the audio thread. */
    void post() noexcept;

    enum class WaitResult { signalled, failed };
    /** Waits for a post, retrying when a signal interrupts the wait. */
    WaitResult wait() noexcept;

private:
    juce::String name;
    bool owner = false;
    sem_t* handle = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IpcSignal)
};
} // namespace cindral::sandbox
