#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <thread>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
bool hasZombie (pid_t pid)
{
    auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
}
} // namespace

TEST (ChildProcess, ReportsExitStatusAndLeavesNoZombie)
{
    struct Case { const char* script; int status; bool bySignal; };
    const Case cases[] = {
        { "exit 0", 0, false },
        { "exit 7", 7, false },
        { "kill -SEGV $$", -SIGSEGV, true },
    };

    for (auto& c : cases)
    {
        platform::ChildProcess child;
        ASSERT_TRUE (child.start ({ "/bin/sh", "-c", c.script }));
        const auto pid = child.getPid();
        ASSERT_TRUE (child.waitForExit (5000)) << c.script;
        EXPECT_EQ (child.getExitStatus(), c.status) << c.script;
        EXPECT_EQ (child.endedBySignal(), c.bySignal) << c.script;
        EXPECT_FALSE (child.isRunning());
        EXPECT_FALSE (hasZombie (pid)) << c.script;
    }
}

TEST (ChildProcess, KillEndsAHungChildAndReapsIt)
{
    platform::ChildProcess child;
    ASSERT_TRUE (child.start ({ "/bin/sleep", "60" }));
    const auto pid = child.getPid();
    EXPECT_TRUE (child.isRunning());
    EXPECT_FALSE (child.waitForExit (50));

    child.kill();
    EXPECT_FALSE (child.isRunning());
    EXPECT_EQ (child.getExitStatus(), -SIGKILL);
    EXPECT_EQ (waitpid (pid, nullptr, WNOHANG), -1) << "already reaped";
}

TEST (ChildProcess, DestructorKillsAndReaps)
{
    pid_t pid = 0;
    {
        platform::ChildProcess child;
        ASSERT_TRUE (child.start ({ "/bin/sleep", "60" }));
        pid = child.getPid();
    }
    EXPECT_FALSE (juce::File ("/proc/" + juce::String (pid)).exists() && hasZombie (pid));
    EXPECT_EQ (waitpid (pid, nullptr, WNOHANG), -1);
}

TEST (ChildProcess, ChildOutputIsNotPipedBack)
{
    // A child printing megabytes must finish even though nobody reads its output.
    platform::ChildProcess child;
    ASSERT_TRUE (child.start ({ "/bin/sh", "-c", "head -c 4000000 /dev/zero" }));
    EXPECT_TRUE (child.waitForExit (10000));
    EXPECT_EQ (child.getExitStatus(), 0);
}

TEST (ChildProcess, TheChildHoldsNoneOfTheParentsDescriptors)
{
    // Opened as libraries do, without close-on-exec: a file, both ends of a
    // pipe and of a socket pair.
    const auto file = juce::File::createTempFile (".fd");
    ASSERT_TRUE (file.replaceWithText ("x"));
    int pipeEnds[2] = { -1, -1 }, socketEnds[2] = { -1, -1 };
    const int plain = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (plain, 0);
    ASSERT_EQ (::pipe (pipeEnds), 0);
    ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, socketEnds), 0);

    for (const int fd : { plain, pipeEnds[0], pipeEnds[1], socketEnds[0], socketEnds[1] })
    {
        // The shell's own test: 0 when the descriptor is open in the child.
        platform::ChildProcess child;
        ASSERT_TRUE (child.start ({ "/bin/sh", "-c", "[ -e /proc/self/fd/" + juce::String (fd) + " ]" }));
        ASSERT_TRUE (child.waitForExit (5000));
        EXPECT_EQ (child.getExitStatus(), 1) << "descriptor " << fd << " went with the child";
    }

    // Standard error still goes to the parent's.
    platform::ChildProcess child;
    ASSERT_TRUE (child.start ({ "/bin/sh", "-c", "[ -e /proc/self/fd/2 ]" }));
    ASSERT_TRUE (child.waitForExit (5000));
    EXPECT_EQ (child.getExitStatus(), 0);

    for (const int fd : { plain, pipeEnds[0], pipeEnds[1], socketEnds[0], socketEnds[1] })
        ::close (fd);
    file.deleteFile();
}

TEST (ChildProcess, MissingExecutableFailsToStart)
{
    platform::ChildProcess child;
    EXPECT_FALSE (child.start ({ "/nonexistent/worker" }));
    EXPECT_FALSE (child.start ({}));
    EXPECT_EQ (child.getPid(), 0);
}

TEST (ChildProcess, AChildThatEndsWithItsParentOutlivesTheThreadThatStartedIt)
{
    // The kernel's parent-death signal fires when the thread that started
    // the child ends. A child asking for it (setpriv, as a worker does for
    // itself) must still run after a short-lived thread started it, and is
    // told in its environment that it may ask.
    const auto marker = juce::File::createTempFile (".env");
    platform::ChildProcess child;
    juce::StringPairArray environment;
    environment.set (platform::parentThreadLastsVariable, "0");
    bool started = false;
    std::thread ([&]
    {
        started = child.start ({ "/usr/bin/setpriv", "--pdeathsig", "KILL", "/bin/sh", "-c",
                                 "echo \"$" + juce::String (platform::parentThreadLastsVariable) + "\" > '"
                                     + marker.getFullPathName() + "'; sleep 60" },
                               environment);
    }).join();
    ASSERT_TRUE (started);
    for (int i = 0; i < 500 && marker.getSize() == 0; ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (marker.loadFileAsString().trim(), "1") << "the caller cannot say otherwise";
    juce::Thread::sleep (100);
    EXPECT_TRUE (child.isRunning()) << "ended with the thread that asked for it";
    child.kill();
    EXPECT_EQ (child.getExitStatus(), -SIGKILL) << "killed here, not by its parent's death";
    marker.deleteFile();
}
