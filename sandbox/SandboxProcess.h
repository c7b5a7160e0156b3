#pragma once

#include "platform/ChildProcess.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace cindral::sandbox
{
struct BlockHeader;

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

    /** How the worker ended, as far as its exit tells. */
    enum class Ending
    {
        none,      ///< still running, or ended by stop()
        deciding,  ///< it stopped answering its audio; whether it hangs or died is being read from its exit
        stalled,   ///< it was alive but not answering, and was ended for it
        crashed    ///< it ended by itself (a crash, an exit, or a kill from outside)
    };

    Ending getEnding() const noexcept { return ending.load(); }

    /** Has the watch judge the worker by its answers in this shared block:
        a worker that owes an answer and gives none for AnswerWatch::graceMs
        has stopped, and is ended for it; its exit (our kill, or a crash
        that got there first) tells whether it hung or died. The block must
        stay mapped until stop() or destruction. */
    void watchAnswers (const BlockHeader* header) noexcept;

    /** The verdict from an ended worker's exit (public for its tests):
        killedForStall says whether this side killed it for stalling. */
    static Ending endingFromExit (bool killedForStall, bool stopRequested, int code, int status) noexcept;

    /** Marks the worker dead, ends it and wakes a waiting call. */
    void stop();

    /** The worker's process id while its process exists (0 otherwise). */
    int getWorkerPid() const noexcept { return workerPid.load(); }

    /** The executable started as the worker; this executable unless set. */
    static void setWorkerExecutable (const juce::File& executable);
    static juce::File getWorkerExecutable();

    /** How long a stopped worker may take to quit by itself before it is killed. */
    static void setStopGraceMs (int ms);

    /** Waits until every worker this process started has ended and been
        collected (stop() does not wait); false when timeoutMs passed first. */
    static bool waitForEndedWorkers (int timeoutMs);

    /** The worker's own temporary folder while it runs. */
    juce::File getWorkerTempFolder() const;

    /** Called by the connection; nobody else calls them. */
    void handleMessageFromWorker (const juce::MemoryBlock& message);
    void handleConnectionLost();

private:
    class Connection;
    struct Watch;

    void workerExited (Ending how);
    void wakeWatch() noexcept;
    void endWorker();

    juce::CriticalSection callLock;
    juce::WaitableEvent replyEvent { false };
    juce::SpinLock replyLock;
    juce::ValueTree reply;
    int awaitedId = 0;
    int lastId = 0;
    std::atomic<bool> running { false };
    std::atomic<int> workerPid { 0 };
    std::atomic<Ending> ending { Ending::none };
    std::atomic<const BlockHeader*> answers { nullptr };
    const int wakeFd;   // wakes the watch thread

    juce::CriticalSection lifeLock;   // launch and stop against each other
    std::unique_ptr<Connection> connection;
    std::shared_ptr<Watch> watch;    // shared with its thread, which outlives this object when it must
    juce::File tempFolder;
    juce::WaitableEvent exited { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SandboxProcess)
};
} // namespace cindral::sandbox
