#pragma once

#include "platform/ChildProcess.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace cindral::sandbox
{
/** The host's handle on one sandbox worker process.

    Starts the worker (this executable again, with the worker argument),
    sends it one request at a time and waits for the matching reply, notices
    when the worker dies or the connection is lost, and ends the worker.

    It speaks the same pipe protocol as juce::ChildProcessCoordinator, which
    the worker side uses as juce::ChildProcessWorker, but owns the child
    process itself: on Linux JUCE's coordinator neither kills nor reaps its
    child and hides its process id, so a hung worker would outlive its slot
    and every dead one would stay a zombie. Here a watch thread sees the
    child end the moment it ends, and stopping a worker that doesn't quit by
    itself within a short grace SIGKILLs and reaps it.
*/
class SandboxProcess
{
public:
    SandboxProcess();
    ~SandboxProcess();

    /** Starts the worker and waits until it is connected; on failure fills error. */
    bool launch (juce::String& error);

    /** Sends request (setting its id) and waits for the reply; an invalid tree
        on a time-out, a dead worker, a failed send or a lost connection. */
    juce::ValueTree call (juce::ValueTree request, int timeoutMs);

    bool isRunning() const noexcept { return running.load(); }

    /** Marks the worker dead, ends it and wakes a waiting call. */
    void stop();

    /** The worker's process id while its process exists (0 otherwise). */
    int getWorkerPid() const noexcept { return workerPid.load(); }

    /** The executable started as the worker; this executable unless set. */
    static void setWorkerExecutable (const juce::File& executable);
    static juce::File getWorkerExecutable();

    /** How long stop() lets a worker quit by itself before killing it. */
    static void setStopGraceMs (int ms);

    /** Called by the connection; nobody else calls them. */
    void handleMessageFromWorker (const juce::MemoryBlock& message);
    void handleConnectionLost();

private:
    class Connection;
    class ExitWatch;

    void workerExited();
    void endWorker();

    juce::CriticalSection callLock;
    juce::WaitableEvent replyEvent { false };
    juce::SpinLock replyLock;
    juce::ValueTree reply;
    int awaitedId = 0;
    int lastId = 0;
    std::atomic<bool> running { false };
    std::atomic<int> workerPid { 0 };

    juce::CriticalSection lifeLock;   // launch and stop against each other
    std::unique_ptr<Connection> connection;
    platform::ChildProcess child;
    std::unique_ptr<ExitWatch> exitWatch;
    juce::WaitableEvent exited { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SandboxProcess)
};
} // namespace cindral::sandbox
