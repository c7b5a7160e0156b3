#include "JackSupport.h"

#include "AppRunSupport.h"

#include <jack/jack.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace
{
struct LockFile
{
    explicit LockFile (int descriptor) : fd (descriptor) {}
    ~LockFile() { ::close (fd); }
    LockFile (const LockFile&) = delete;
    LockFile& operator= (const LockFile&) = delete;
    const int fd;
};

/** This process's turn at running JACK servers: an flock on a file beside
    JACK's client sockets, named after the user as they are. Every server
    of the process shares it (a second flock from the same process would
    wait on the first), and the kernel lets go of it when the process dies. */
std::shared_ptr<void> takeTurn (int timeoutMs)
{
    static std::mutex mutex;
    static std::weak_ptr<void> current;
    const std::lock_guard<std::mutex> hold (mutex);
    if (auto held = current.lock())
        return held;

    const auto path = "/dev/shm/pondera-jack-tests-" + juce::String ((int) ::getuid()) + ".lock";
    const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    const bool taken = waitFor ([fd] { return ::flock (fd, LOCK_EX | LOCK_NB) == 0; }, timeoutMs);
    if (! taken)
    {
        ::close (fd);
        std::fprintf (stderr, "another process kept its JACK test server for %d s: going on beside it\n", timeoutMs / 1000);
        return nullptr;
    }
    std::shared_ptr<void> held = std::make_shared<LockFile> (fd);
    current = held;
    return held;
}

/** Every JACK client of the user maps the metadata database in
    /dev/shm/jack_db-<uid>. A client killed while it made that database leaves
    a region file with no bytes behind, and every client after it dies of
    SIGBUS opening it (the device tests, Pondera, the probe, on the whole
    machine) until the folder goes. Taken aside here, with the machine's turn
    held: a region file that has stayed empty for seconds is not being made. */
void setAsideBrokenMetadata()
{
    const juce::File folder ("/dev/shm/jack_db-" + juce::String ((int) ::getuid()));
    const auto now = juce::Time::getCurrentTime();
    for (const auto& region : folder.findChildFiles (juce::File::findFiles, false, "__db.*"))
        if (region.getSize() == 0 && now - region.getLastModificationTime() > juce::RelativeTime::seconds (5))
        {
            std::fprintf (stderr, "JACK's metadata database was left half made (%s is empty): set aside\n",
                          region.getFileName().toRawUTF8());
            folder.deleteRecursively();
            return;
        }
}
bool anyJackServerRuns()
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getFileName().containsOnly ("0123456789")
            && entry.getFile().getChildFile ("comm").loadFileAsString().trim() == "jackd")
        {
            // A zombie has let go of everything already.
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            if (! stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z"))
                return true;
        }
    return false;
}

/** JACK keeps a machine-wide table of eight servers in shared memory, and a
    server that never ended cleanly (its test crashed or timed out, and
    could not bring it back to end it) keeps its place for good: once eight
    have, every jackd after them says "Too many servers already active". With
    the machine's turn held and no server running at all, nothing uses the
    table or the servers' memory: it starts afresh. */
void clearServerTableWhenNoneRuns()
{
    if (anyJackServerRuns())
        return;
    const auto user = juce::String ((int) ::getuid());
    juce::File ("/dev/shm/jack-shm-registry").deleteFile();
    for (const auto& segment : juce::File ("/dev/shm").findChildFiles (juce::File::findFiles, false, "jack-" + user + "-*"))
        segment.deleteFile();
}

/** The directories of the process's threads (/proc/<pid>/task/<tid>); none once it ended. */
juce::Array<juce::File> threadsOf (pid_t id)
{
    if (id <= 0)
        return {};
    return juce::File ("/proc/" + juce::String (id) + "/task").findChildFiles (juce::File::findDirectories, false);
}

/** Each thread of the process: its id, state and where in the kernel it
    sleeps ("1234 S futex_wait_queue"), for a start gone quiet. */
juce::String threadStates (pid_t id)
{
    juce::StringArray states;
    for (const auto& task : threadsOf (id))
    {
        const auto stat = task.getChildFile ("stat").loadFileAsString();
        const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
        states.add (task.getFileName() + " " + state + " " + task.getChildFile ("wchan").loadFileAsString().trim());
    }
    return states.joinIntoString ("; ");
}

/** Seconds each thread of the process has waited for a core while ready to run. */
std::map<juce::String, double> waitsForACore (pid_t id)
{
    std::map<juce::String, double> waits;
    for (const auto& task : threadsOf (id))
    {
        // Time on a core, time waiting for one, slices: nanoseconds.
        const auto fields = juce::StringArray::fromTokens (task.getChildFile ("schedstat").loadFileAsString(), true);
        if (fields.size() >= 2)
            waits[task.getFileName()] = (double) fields[1].getLargeIntValue() / 1.0e9;
    }
    return waits;
}

} // namespace

JackServer::JackServer (int channelCount)
    : channels (channelCount)
{
    // The longest test with a server of its own runs for about 15 s; CTest
    // gives each test 300.
    turn = takeTurn (120000);
    // Only before this process's first server: JACK's library maps the
    // table and the database once per process and keeps them.
    static bool firstServer = true;
    if (turn != nullptr && std::exchange (firstServer, false))
    {
        setAsideBrokenMetadata();
        clearServerTableWhenNoneRuns();
    }
    name = "pondera-test-" + juce::String (::getpid()) + "-" + juce::String (juce::Random().nextInt (1 << 30));
    ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    launch();
}

JackServer::Log::Log()
    : file (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNonexistentChildFile ("pondera-jackd-" + juce::String (::getpid()), ".log", false))
{
}

JackServer::Log::~Log()
{
    const auto text = file.loadFileAsString();
    std::fputs (text.toRawUTF8(), stderr);
    file.deleteFile();
}

bool JackServer::launch()
{
    log.launchedAt = log.file.getSize();
    log.launchedMs = juce::Time::getMillisecondCounter();
    // The shell gives way to jackd itself (exec): pid(), kill() and pause() reach the server.
    return process.start ({ "/bin/sh", "-c", "exec \"$@\" 2>>\"$0\"", log.file.getFullPathName(),
                            "/usr/bin/jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256",
                            "-C", juce::String (channels), "-P", juce::String (channels) });
}

bool JackServer::startedWhole()
{
    juce::FileInputStream in (log.file);
    if (! in.openedOk() || ! in.setPosition (log.launchedAt))
        return true;
    return ! in.readEntireStreamAsString().contains ("cannot start thread");
}

void JackServer::kill()
{
    process.kill();
    killed = true;
}

void JackServer::pause()
{
    if (const auto id = process.getPid(); id > 0)
        ::kill (id, SIGSTOP);
}

void JackServer::resume()
{
    if (const auto id = process.getPid(); id > 0)
        ::kill (id, SIGCONT);
}

bool JackServer::restart()
{
    killed = false;
    return ! process.isRunning() && launch();
}

JackServer::~JackServer()
{
    // JACK keeps a machine-wide table of eight servers, and a server that
    // never ends cleanly keeps its place in it for good (a killed one is
    // only replaced by a server of the same name). So a server killed last,
    // by the test or here because a client it waited on kept it from ending,
    // comes back once with no client to end cleanly; a stopped one is let go
    // on first.
    for (int round = 0; round < 2; ++round)
    {
        if (killed)
        {
            if (! launch())
                return;
            killed = false;
            waitUntilReady (10000);
        }
        const auto pid = process.getPid();
        if (pid <= 0)
            return;
        ::kill (pid, SIGCONT);
        ::kill (pid, SIGTERM);
        if (process.waitForExit (5000))
            return;
        kill();
    }
}

bool JackServer::waitUntilReady (int timeoutMs)
{
    // On cores starved by other work, jackd 1.9.21 can crash while it starts
    // ("JackMessageBuffer::Create cannot start thread", then a segfault): it
    // gives up on a thread that has not run within a second and frees what
    // that thread uses. No client of ours is involved yet, so a server that
    // ends before it ever answered, unless a test ended it, is started again.
    // So is one that answered without that thread: it goes on, and ends on
    // its own at its first message from the audio thread (seconds later,
    // beside Pondera's client, in 3 of 16 runs of the hang test beside the
    // remote's attack tests). And so is one that gave up on that thread
    // before it ever answered: it goes on running and never answers. A
    // restarted one also once went on running for 60 s without a word and
    // without answering: a launch silent that long is started again too,
    // and where its threads waited is printed.
    int relaunches = 0;
    const auto launchAgain = [this, &relaunches] (const char* why)
    {
        ++relaunches;
        std::fprintf (stderr, "jackd %s; starting it again\n", why);
        process.kill();
        launch();
    };
    return waitFor ([this, &relaunches, &launchAgain]
    {
        jack_status_t status {};
        if (auto* client = jack_client_open ("ponderawait", JackNoStartServer, &status))
        {
            jack_client_close (client);
            if (startedWhole() || relaunches >= 2)
                return true;
            launchAgain ("answered without its message thread");
            return false;
        }
        if (process.isRunning() && ! killed && relaunches < 2)
        {
            if (! startedWhole())
            {
                launchAgain ("lost its message thread before it answered");
                return false;
            }
            if (juce::Time::getMillisecondCounter() - log.launchedMs >= (juce::uint32) jackServerHungStartMs)
            {
                const auto where = "has not answered in " + juce::String (jackServerHungStartMs / 1000) + " s (threads: "
                                 + threadStates (process.getPid()) + ")";
                launchAgain (where.toRawUTF8());
                return false;
            }
        }
        if (process.isRunning() || killed || relaunches >= 2)
            return ! process.isRunning();
        ++relaunches;
        std::fprintf (stderr, "jackd ended before it answered (status %d); starting it again\n",
                      process.getExitStatus());
        launch();
        return false;
    }, timeoutMs) && process.isRunning();
}

void JackServer::noteWaitsForACore()
{
    waitsNoted = waitsForACore (process.getPid());
}

double JackServer::longestWaitForACoreSinceNoted() const
{
    double longest = 0.0;
    for (const auto& [thread, seconds] : waitsForACore (process.getPid()))
    {
        const auto noted = waitsNoted.find (thread);
        longest = juce::jmax (longest, seconds - (noted != waitsNoted.end() ? noted->second : 0.0));
    }
    return longest;
}

void setJackDevice (juce::PropertiesFile& settings, const juce::String& inputName)
{
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("deviceType", "JACK");
    device.setAttribute ("audioOutputDeviceName", "system");
    device.setAttribute ("audioInputDeviceName", inputName);
    settings.setValue ("audioDevice", &device);
}

bool jackPortExists (const char* portName)
{
    jack_status_t status {};
    auto* look = jack_client_open ("ponderalook", JackNoStartServer, &status);
    if (look == nullptr)
        return false;
    const bool there = jack_port_by_name (look, portName) != nullptr;
    jack_client_close (look);
    return there;
}

double numberAfter (const juce::String& probeReport, const juce::String& key)
{
    return probeReport.fromFirstOccurrenceOf (key + " ", false, false).upToFirstOccurrenceOf ("\n", false, false).getDoubleValue();
}
