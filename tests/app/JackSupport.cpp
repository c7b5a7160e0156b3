#include "JackSupport.h"

#include "AppRunSupport.h"

#include <jack/jack.h>

#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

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
} // namespace

JackServer::JackServer (int channelCount)
    : channels (channelCount)
{
    // The longest test with a server of its own runs for about 15 s; CTest
    // gives each test 300.
    turn = takeTurn (120000);
    name = "pondera-test-" + juce::String (::getpid()) + "-" + juce::String (juce::Random().nextInt (1 << 30));
    ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    launch();
}

bool JackServer::launch()
{
    return process.start ({ "/usr/bin/jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256",
                            "-C", juce::String (channels), "-P", juce::String (channels) });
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
    return waitFor ([this]
    {
        jack_status_t status {};
        if (auto* client = jack_client_open ("ponderawait", JackNoStartServer, &status))
        {
            jack_client_close (client);
            return true;
        }
        return ! process.isRunning();
    }, timeoutMs) && process.isRunning();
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
