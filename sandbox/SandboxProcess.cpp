#include "sandbox/SandboxProcess.h"

#include "sandbox/AnswerWatch.h"
#include "sandbox/Protocol.h"
#include "sandbox/SandboxNames.h"
#include "sandbox/SharedBlock.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cindral::sandbox
{
namespace
{
// The pipe protocol of juce::ChildProcessCoordinator and juce::ChildProcessWorker.
constexpr juce::uint32 connectionMagic = 0x712baf04;
constexpr size_t controlMessageSize = 8;
const char* const startMessage = "__ipc_st";
const char* const killMessage = "__ipc_k_";
const char* const pingMessage = "__ipc_p_";

std::atomic<int> stopGraceMs { 500 };

juce::CriticalSection& executableLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::File& workerExecutable()
{
    static juce::File file;
    return file;
}

bool isControlMessage (const juce::MemoryBlock& m, const char* type)
{
    return m.getSize() == controlMessageSize && m.matches (type, controlMessageSize);
}

juce::String fifoPath (const juce::String& pipeName, const char* suffix)
{
    return names::pipeFile (pipeName, suffix).getFullPathName();
}
} // namespace

//==============================================================================
/** The named pipe to one worker, with the once-a-second ping that tells
    both sides the other is still there. */
class SandboxProcess::Connection : public juce::InterprocessConnection,
                                   private juce::Thread
{
public:
    Connection (SandboxProcess& o, const juce::String& pipe)
        : juce::InterprocessConnection (false, connectionMagic),
          juce::Thread ("Pondera sandbox ping"),
          owner (o),
          pipeName (pipe)
    {
        // A pipe that already exists could be someone else's: never share it.
        created = createPipe (pipeName, connectionTimeoutMs, true);
        if (created)
        {
            // The worker takes requests to load code from this pipe: nobody else may write to it.
            chmod (fifoPath (pipeName, "_in").toRawUTF8(), S_IRUSR | S_IWUSR);
            chmod (fifoPath (pipeName, "_out").toRawUTF8(), S_IRUSR | S_IWUSR);
        }
    }

    ~Connection() override
    {
        close();
    }

    bool wasCreated() const noexcept { return created; }

    /** True once the worker has opened its end of the pipe. */
    bool workerHasOpened() const
    {
        const int fd = ::open (fifoPath (pipeName, "_out").toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close (fd);
        return true;
    }

    bool send (const juce::MemoryBlock& message)
    {
        // Pings and requests come from different threads; a large request
        // written in pieces must not have a ping land in its middle.
        const juce::ScopedLock sl (sendLock);
        return sendMessage (message);
    }

    void startPinging()
    {
        pingReceived();
        startThread (juce::Thread::Priority::low);
    }

    void close()
    {
        signalThreadShouldExit();
        notify();
        // Woken at once; the long wait only serves a loaded machine, where a
        // thread killed by force would abort the whole application.
        stopThread (20000);
        disconnect();
    }

private:
    void connectionMade() override {}
    void connectionLost() override { owner.handleConnectionLost(); }

    void messageReceived (const juce::MemoryBlock& message) override
    {
        pingReceived();
        if (! isControlMessage (message, pingMessage))
            owner.handleMessageFromWorker (message);
    }

    void pingReceived() noexcept { countdown = connectionTimeoutMs / 1000 + 1; }

    void run() override
    {
        while (! threadShouldExit())
        {
            if (--countdown <= 0 || ! send ({ pingMessage, controlMessageSize }))
            {
                owner.handleConnectionLost();
                return;
            }
            wait (1000);
        }
    }

    SandboxProcess& owner;
    const juce::String pipeName;
    bool created = false;
    juce::CriticalSection sendLock;
    std::atomic<int> countdown { 0 };
};

//==============================================================================
/** Every watch thread still running, so that tests and shutdown can wait
    for the workers they let go. Never destroyed: detached watches may still
    run while the process's statics go. */
struct WatchCount
{
    std::mutex lock;
    std::condition_variable changed;
    int live = 0;
};

static WatchCount& watchCount()
{
    static auto* count = new WatchCount();
    return *count;
}

/** Waits for one worker's process to end, reads how it ended, collects it
    and removes its temporary folder. It sees a crash the moment it happens,
    which wakes a request waiting on the worker; it looks at the worker's
    answers to its audio now and then and ends a worker that has stopped
    giving any, telling a hang from a crash by the process's own exit rather
    than by which was noticed first; and a stopped worker that doesn't quit
    by itself in its grace is killed here, so that stopping never waits. */
struct SandboxProcess::Watch
{
    Watch (SandboxProcess& o, pid_t p, const juce::File& folder, int ownerWakeFd)
        : pid (p),
          pidFd ((int) ::syscall (SYS_pidfd_open, p, 0)),
          wakeFd (ownerWakeFd >= 0 ? ::fcntl (ownerWakeFd, F_DUPFD_CLOEXEC, 0) : -1),
          tempFolder (folder),
          owner (&o)
    {
    }

    ~Watch()
    {
        if (pidFd >= 0)
            ::close (pidFd);
        if (wakeFd >= 0)
            ::close (wakeFd);
    }

    static void start (std::shared_ptr<Watch> watch)
    {
        {
            const std::lock_guard<std::mutex> l (watchCount().lock);
            ++watchCount().live;
        }
        std::thread ([watch]
        {
            juce::Thread::setCurrentThreadName ("Pondera sandbox watch");
            watch->run();
            auto& count = watchCount();
            const std::lock_guard<std::mutex> l (count.lock);
            --count.live;
            count.changed.notify_all();
        }).detach();
    }

    void wake() noexcept
    {
        const std::uint64_t one = 1;
        if (wakeFd >= 0)
            [[maybe_unused]] auto written = ::write (wakeFd, &one, sizeof (one));
    }

    /** The owner lets go: kill the worker unless it has quit within graceMs. */
    void stopAfter (int graceMs)
    {
        stopRequested = true;
        killAt = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (1, graceMs);
        {
            const std::lock_guard<std::mutex> l (ownerLock);
            owner = nullptr;
        }
        wake();
    }

    void run()
    {
        bool killedForStall = false, killed = false;
        for (;;)
        {
            siginfo_t info {};
            const int result = waitid (P_PID, (id_t) pid, &info, WEXITED | WNOWAIT | WNOHANG);
            const bool collectedElsewhere = result != 0 && errno == ECHILD;
            if ((result == 0 && info.si_pid == pid) || collectedElsewhere)
            {
                const auto how = collectedElsewhere ? (killedForStall ? Ending::stalled : Ending::crashed)
                                                    : endingFromExit (killedForStall, stopRequested.load(), info.si_code, info.si_status);
                {
                    const std::lock_guard<std::mutex> l (ownerLock);
                    if (owner != nullptr)
                        owner->workerExited (how);
                }
                if (! collectedElsewhere)
                {
                    int status = 0;
                    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
                }
                if (tempFolder != juce::File())
                    tempFolder.deleteRecursively();
                return;
            }

            bool watching = false;
            if (! killedForStall && ! stopRequested.load())
            {
                const std::lock_guard<std::mutex> l (ownerLock);
                // Read only while the owner holds on: the block is unmapped after it lets go.
                if (const auto* header = owner != nullptr ? owner->answers.load() : nullptr)
                {
                    watching = true;
                    if (progress.hasStopped (header->seq.load (std::memory_order_acquire),
                                            header->ack.load (std::memory_order_acquire),
                                            juce::Time::getMillisecondCounter()))
                    {
                        // Alive and silent: it hangs, unless it is dying right
                        // now, which its exit will show.
                        killedForStall = true;
                        watching = false;
                        owner->ending = Ending::deciding;
                        ::kill (pid, SIGKILL);
                    }
                }
            }

            int timeout = -1;
            if (stopRequested.load() && ! killed)
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (now >= killAt.load())
                {
                    killed = true;
                    ::kill (pid, SIGKILL);
                }
                else
                {
                    timeout = (int) (killAt.load() - now);
                }
            }

            if (watching)
                timeout = timeout < 0 ? AnswerWatch::lookEveryMs : juce::jmin (timeout, AnswerWatch::lookEveryMs);

            // Without a process descriptor (an old kernel), look again every few ms.
            pollfd fds[2] { { wakeFd, POLLIN, 0 }, { pidFd, POLLIN, 0 } };
            ::poll (fds, pidFd >= 0 ? 2 : 1, pidFd >= 0 ? timeout : 5);
            std::uint64_t drained = 0;
            [[maybe_unused]] auto got = ::read (wakeFd, &drained, sizeof (drained));
        }
    }

    const pid_t pid;
    const int pidFd;
    const int wakeFd;   // a duplicate of the owner's, valid for as long as this watch lives
    const juce::File tempFolder;
    std::atomic<bool> stopRequested { false };
    std::atomic<juce::uint32> killAt { 0 };
    AnswerWatch progress;   // this thread's only
    std::mutex ownerLock;
    SandboxProcess* owner;   // null once the owner let go
};

//==============================================================================
SandboxProcess::SandboxProcess() : wakeFd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

SandboxProcess::~SandboxProcess()
{
    stop();
    if (wakeFd >= 0)
        ::close (wakeFd);
}

void SandboxProcess::wakeWatch() noexcept
{
    const std::uint64_t one = 1;
    if (wakeFd >= 0)
        [[maybe_unused]] auto written = ::write (wakeFd, &one, sizeof (one));
}

void SandboxProcess::setWorkerExecutable (const juce::File& executable)
{
    const juce::ScopedLock sl (executableLock());
    workerExecutable() = executable;
}

juce::File SandboxProcess::getWorkerExecutable()
{
    const juce::ScopedLock sl (executableLock());
    if (workerExecutable() != juce::File())
        return workerExecutable();
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

void SandboxProcess::setStopGraceMs (int ms)
{
    stopGraceMs = juce::jmax (0, ms);
}

bool SandboxProcess::waitForEndedWorkers (int timeoutMs)
{
    auto& count = watchCount();
    std::unique_lock<std::mutex> l (count.lock);
    return count.changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return count.live == 0; });
}

juce::File SandboxProcess::getWorkerTempFolder() const
{
    const juce::ScopedLock ll (lifeLock);
    return tempFolder;
}

bool SandboxProcess::launch (juce::String& error)
{
    const juce::ScopedLock cl (callLock);
    const juce::ScopedLock ll (lifeLock);

    endWorker();
    connection.reset();
    ending = Ending::none;

    const auto fail = [&]
    {
        endWorker();
        connection.reset();
        error = "The plugin sandbox couldn't be started.";
        return false;
    };

    const auto host = ::getpid();
    const auto pipeName = names::pipeName (host);
    connection = std::make_unique<Connection> (*this, pipeName);
    if (! connection->wasCreated())
        return fail();

    // A temporary folder of the worker's own: what the plug-in or its format
    // host puts there goes with the worker, also when it crashes or is killed.
    // Where the folder can't be made the worker shares the host's, as before.
    auto folder = names::workerTempFolder (juce::Uuid().toString().substring (0, 10), host);
    if (::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU) != 0)
        folder = juce::File();

    juce::StringPairArray environment;
    if (folder != juce::File())
        environment.set ("TMPDIR", folder.getFullPathName());
    platform::ChildProcess child;
    exited.reset();
    if (! child.start ({ getWorkerExecutable().getFullPathName(),
                         "--" + juce::String (workerArgumentId) + ":" + pipeName }, environment))
    {
        exited.signal();
        if (folder != juce::File())
            folder.deleteRecursively();
        return fail();
    }

    // From here on the watch collects the child and removes its folder.
    tempFolder = folder;
    workerPid = (int) child.getPid();
    watch = std::make_shared<Watch> (*this, child.release(), folder, wakeFd);
    Watch::start (watch);

    // Connected means the worker opened its end of the pipe; a child that died
    // or never got there within the time-out is no worker.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) connectionTimeoutMs;
    while (! connection->workerHasOpened())
    {
        if (exited.wait (2) || juce::Time::getMillisecondCounter() >= deadline)
            return fail();
    }

    if (! connection->send ({ startMessage, controlMessageSize }))
        return fail();

    running = true;
    connection->startPinging();
    return true;
}

juce::ValueTree SandboxProcess::call (juce::ValueTree request, int timeoutMs)
{
    const juce::ScopedLock cl (callLock);

    if (! running.load())
        return {};

    int id;
    {
        const juce::SpinLock::ScopedLockType sl (replyLock);
        id = awaitedId = ++lastId;
        reply = {};
    }
    replyEvent.reset();

    request.setProperty (prop::id, id, nullptr);
    const auto message = toMessage (request);

    {
        const juce::ScopedLock ll (lifeLock);
        if (connection == nullptr || ! running.load() || ! connection->send (message))
            return {};
    }

    replyEvent.wait (timeoutMs);

    const juce::SpinLock::ScopedLockType sl (replyLock);
    return reply;
}

void SandboxProcess::handleMessageFromWorker (const juce::MemoryBlock& message)
{
    const auto tree = fromMessage (message);
    if (! tree.isValid() || tree.getType() != msg::reply)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (replyLock);
        if (! tree.hasProperty (prop::id) || (int) tree[prop::id] != awaitedId)
            return;
        reply = tree;
    }
    replyEvent.signal();
}

void SandboxProcess::handleConnectionLost()
{
    running = false;
    replyEvent.signal();
}

SandboxProcess::Ending SandboxProcess::endingFromExit (bool killedForStall, bool stopWasRequested, int code, int status) noexcept
{
    // A process already dying of its own fault keeps that fault as its exit
    // status when our kill arrives: only our own SIGKILL means it was alive.
    if (killedForStall)
        return code == CLD_KILLED && status == SIGKILL ? Ending::stalled : Ending::crashed;
    return stopWasRequested ? Ending::none : Ending::crashed;
}

void SandboxProcess::watchAnswers (const BlockHeader* header) noexcept
{
    answers = header;
    wakeWatch();
}

void SandboxProcess::workerExited (Ending how)
{
    // The verdict is published before the worker counts as gone, so whoever
    // sees it gone reads why.
    ending = how;
    running = false;
    exited.signal();
    replyEvent.signal();
}

void SandboxProcess::stop()
{
    running = false;
    replyEvent.signal();

    const juce::ScopedLock ll (lifeLock);
    endWorker();
}

void SandboxProcess::endWorker()
{
    running = false;

    if (connection != nullptr)
    {
        if (watch != nullptr && ! exited.wait (0))
            connection->send ({ killMessage, controlMessageSize });
        connection->close();
    }

    // A worker whose message thread is stuck in a plug-in never reads the
    // kill message: its watch kills it after a short grace. Nobody here waits
    // for that; the watch collects it and removes its folder on its own.
    if (watch != nullptr)
        watch->stopAfter (stopGraceMs.load());
    watch.reset();
    tempFolder = juce::File();
    workerPid = 0;

    // Killed for stalling, but let go before its exit could be read.
    if (ending.load() == Ending::deciding)
        ending = Ending::stalled;
    replyEvent.signal();
}
} // namespace cindral::sandbox
