#include "JackSupport.h"

#include "AppRunSupport.h"

#include <jack/jack.h>

#include <csignal>
#include <unistd.h>

JackServer::JackServer (int channelCount)
    : channels (channelCount)
{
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
    // only replaced by a server of the same name): one killed last comes
    // back to end cleanly, and a stopped one is let go on first.
    if (killed && launch())
        waitUntilReady (10000);
    if (const auto pid = process.getPid(); pid > 0)
    {
        ::kill (pid, SIGCONT);
        ::kill (pid, SIGTERM);
        if (! process.waitForExit (5000))
            process.kill();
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
