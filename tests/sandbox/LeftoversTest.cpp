// What workers of a killed host leave, and the sweep at the next start that
// removes it without touching what a live host uses.

#include "SandboxTestSupport.h"

#include "platform/ChildProcess.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxNames.h"
#include "sandbox/SharedBlock.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using namespace cindral::sandbox;
using namespace sandbox_testing;

namespace
{
/** The pid of a process that has ended and been collected: dead for sure,
    unless the system hands it out again within the test. */
pid_t deadPid()
{
    platform::ChildProcess child;
    EXPECT_TRUE (child.start ({ "/bin/true" }));
    const auto pid = child.getPid();
    EXPECT_TRUE (child.waitForExit (5000));
    return pid;
}

/** Everything one host's worker leaves behind, named for that host. */
struct Leftovers
{
    explicit Leftovers (pid_t host)
        : token (juce::Uuid().toString().substring (0, 10)),
          block (names::sharedBlockFile (token, host)),
          semaphore (names::signalName (token, host)),
          pipe (names::pipeName (host)),
          folder (names::workerTempFolder (token, host))
    {
        EXPECT_TRUE (block.replaceWithText ("x"));
        auto* s = sem_open (semaphore.toRawUTF8(), O_CREAT | O_EXCL, 0600, 0u);
        EXPECT_NE (s, SEM_FAILED);
        sem_close (s);
        for (auto* suffix : { "_in", "_out" })
            EXPECT_EQ (::mkfifo (names::pipeFile (pipe, suffix).getFullPathName().toRawUTF8(), 0600), 0);
        EXPECT_TRUE (folder.getChildFile ("lv2").createDirectory());
        EXPECT_TRUE (folder.getChildFile ("lv2/manifest.ttl").replaceWithText ("@prefix"));
    }

    ~Leftovers()
    {
        block.deleteFile();
        sem_unlink (semaphore.toRawUTF8());
        for (auto* suffix : { "_in", "_out" })
            names::pipeFile (pipe, suffix).deleteFile();
        folder.deleteRecursively();
    }

    bool semaphoreExists() const
    {
        auto* s = sem_open (semaphore.toRawUTF8(), 0);
        if (s == SEM_FAILED)
            return false;
        sem_close (s);
        return true;
    }

    /** How many of the five things are still there. */
    int remaining() const
    {
        return (int) block.exists() + (int) semaphoreExists() + (int) names::pipeFile (pipe, "_in").exists()
             + (int) names::pipeFile (pipe, "_out").exists() + (int) folder.exists();
    }

    juce::String token;
    juce::File block;
    juce::String semaphore, pipe;
    juce::File folder;
};
} // namespace

TEST_F (SandboxTest, TheSweepRemovesWhatDeadHostsLeftAndOnlyThat)
{
    const auto dead = deadPid();
    ASSERT_GT (dead, 0);
    ASSERT_NE (::kill (dead, 0), 0);

    Leftovers ofDeadHost (dead);
    Leftovers ofThisHost (::getpid());
    Leftovers ofLiveHost (::getppid());   // another running process: maybe a host, never ours to clean
    ASSERT_EQ (ofDeadHost.remaining(), 5);

    // Names that only look alike: another program's pipe made from one random
    // number, and an old-style block without a host.
    const auto foreignPipe = names::pipeFile ("p" + juce::String::toHexString ((juce::int64) dead), "_in");
    ASSERT_EQ (::mkfifo (foreignPipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto unnamed = names::memoryFolder().getChildFile ("cindral-" + juce::Uuid().toString().substring (0, 10) + ".shm");
    ASSERT_TRUE (unnamed.replaceWithText ("x"));

    EXPECT_GE (names::removeLeftoversOfDeadHosts(), 5);
    EXPECT_EQ (ofDeadHost.remaining(), 0);
    EXPECT_EQ (ofThisHost.remaining(), 5);
    EXPECT_EQ (ofLiveHost.remaining(), 5);
    EXPECT_TRUE (foreignPipe.exists());
    EXPECT_TRUE (unnamed.exists());

    foreignPipe.deleteFile();
    unnamed.deleteFile();
}

TEST_F (SandboxTest, NamesCarryTheHostAndNothingElseReadsAsOurs)
{
    const pid_t host = 4194303;
    const auto token = juce::String ("0123456789");
    struct Case { juce::String name; pid_t owner; };
    const Case cases[] = {
        { names::sharedBlockFile (token, host).getFileName(), host },
        { "sem." + names::signalName (token, host).substring (1), host },
        { names::pipeName (host) + "_in", host },
        { names::pipeName (host) + "_out", host },
        { names::workerTempFolder (token, host).getFileName(), host },
        { "cindral-" + token + ".shm", 0 },
        { "p" + juce::String::toHexString ((juce::int64) 0x7fffffffffffffffLL) + "_in", 0 },
        { "p00400000zz_in", 0 },
        { "cindral--w12", 0 },
        { "sem.other", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (names::ownerOf (c.name), c.owner) << c.name;
}

TEST_F (SandboxTest, TheSharedBlockLivesInMemoryForThisUserOnly)
{
    const auto folder = names::memoryFolder();
    struct statfs info {};
    ASSERT_EQ (::statfs (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ ((long) info.f_type, 0x01021994L) << folder.getFullPathName() << " is not memory-backed";

    const auto file = names::sharedBlockFile (juce::Uuid().toString().substring (0, 10), ::getpid());
    ASSERT_TRUE (createZeroBlock (file));
    EXPECT_FALSE (createZeroBlock (file)) << "an existing block is never taken over";
    struct stat st {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0600u);
    EXPECT_EQ (st.st_size, (off_t) block::totalBytes);
    file.deleteFile();
}
