#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace platform
{
/** Set to "1" in the environment of a child that was started from a thread
    lasting as long as its parent process (see ChildProcess). */
inline constexpr const char* parentThreadLastsVariable = "PONDERA_PARENT_THREAD_LASTS";

/** One child process that this process started and is responsible for.

    The child's standard output is not piped back: a plug-in that prints a
    lot must never block on a pipe nobody reads. Standard error is inherited,
    so that crash messages land in the parent's log. No other descriptor of
    the parent is open in the child.

    Every child is started from one thread of this process that lasts as
    long as the process, never from the calling thread: the kernel's
    parent-death signal fires when the *thread* that started a child ends,
    so only then may a child ask for it. Children learn this from the
    variable `parentThreadLastsVariable` in their environment.

    Unlike juce::ChildProcess this reaps what it starts: a child that ended is
    collected by isRunning() or waitForExit(), kill() sends SIGKILL and waits
    for it, and the destructor kills and reaps a child that is still alive, so
    no zombie outlives its owner.
*/
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();

    /** Starts the executable with the arguments (the first is the executable's
        path), in this process's environment with the given variables set. */
    bool start (const juce::StringArray& arguments, const juce::StringPairArray& environment = {});

    /** Gives up the child without ending it: whoever takes the pid now reaps it. */
    pid_t release() noexcept;

    /** True while the child has not ended; reaps it once it has. */
    bool isRunning();

    /** Waits up to timeoutMs (negative: forever) for the child to end; true if it has. */
    bool waitForExit (int timeoutMs);

    /** SIGKILLs the child if it is still alive and reaps it. */
    void kill();

    /** The process id while running, else 0. */
    pid_t getPid() const noexcept { return pid; }

    /** Exit status once ended: 0-255 for a normal exit, -signal for a signal, -1000 if unknown. */
    int getExitStatus() const noexcept { return exitStatus; }

    /** True if the child ended through a signal (a crash or a kill). */
    bool endedBySignal() const noexcept { return exitStatus < 0 && exitStatus != unknownStatus; }

private:
    static constexpr int unknownStatus = -1000;
    bool reap (bool block);

    pid_t pid = 0;
    int exitStatus = unknownStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChildProcess)
};
} // namespace platform
