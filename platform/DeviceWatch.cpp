#include "platform/DeviceWatch.h"

#include "platform/JackDevice.h"
#include "platform/RescanningDeviceType.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
bool listMayHaveChanged (const DeviceScene& before, const DeviceScene& now)
{
    return before.cards != now.cards || before.jackServer != now.jackServer;
}

WatchDecision decide (const DeviceScene& before, const DeviceScene& now)
{
    WatchDecision decision;
    decision.listChanged = listMayHaveChanged (before, now);
    const bool stalled = now.silentSeconds >= deviceStallSeconds;
    decision.deviceDied = now.deviceOpen
                       && (! now.deviceRunning || ! now.deviceListed || (stalled && ! now.serverMayAnswer));
    decision.deviceHung = now.deviceOpen && ! decision.deviceDied && now.serverMayAnswer
                       && now.silentSeconds >= serverStallSeconds;
    return decision;
}

juce::String readSoundCards()
{
    const juce::File cards ("/proc/asound/cards");
    if (cards.existsAsFile())
        return cards.loadFileAsString();

    // Without the proc entry the device nodes still say which cards exist.
    juce::StringArray nodes;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/dev/snd"), false, "*", juce::File::findFiles))
        nodes.add (entry.getFile().getFileName());
    nodes.sort (false);
    return nodes.joinIntoString (" ");
}

juce::String jackServerSocketPath()
{
    const char* server = std::getenv ("JACK_DEFAULT_SERVER");
    const juce::String name (server != nullptr && *server != 0 ? server : "default");
    return "/dev/shm/jack_" + name + "_" + juce::String ((int) ::getuid()) + "_0";
}

bool jackServerAnswers()
{
    const auto path = jackServerSocketPath();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISSOCK (info.st_mode))
        return false;

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;
    std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int result = ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
    // A full backlog still means a server is there.
    const bool answers = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close (fd);
    return answers;
}

//==============================================================================
DeviceWatch::DeviceWatch (juce::AudioDeviceManager& m)
    : DeviceWatch (m, Sources { readSoundCards, jackServerAnswers })
{
}

DeviceWatch::DeviceWatch (juce::AudioDeviceManager& m, Sources s)
    : manager (m), sources (std::move (s))
{
    manager.addAudioCallback (this);
}

DeviceWatch::~DeviceWatch()
{
    stopTimer();
    cancelPendingUpdate();
    manager.removeAudioCallback (this);
}

void DeviceWatch::start (int intervalMs)
{
    last = look();
    started = true;
    startTimer (intervalMs);
}

DeviceScene DeviceWatch::look()
{
    DeviceScene scene;
    scene.cards = sources.cards != nullptr ? sources.cards() : juce::String();
    scene.jackServer = sources.jackServer != nullptr && sources.jackServer();

    const double now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    auto* device = manager.getCurrentAudioDevice();
    const auto count = blocks.load (std::memory_order_relaxed);
    const auto startCount = starts.load (std::memory_order_relaxed);
    if (device != deviceSeen || count != blocksSeen || startCount != startsSeen)
        lastMoved = now;
    deviceSeen = device;
    blocksSeen = count;
    startsSeen = startCount;

    if (device != nullptr)
    {
        scene.deviceOpen = true;
        scene.deviceRunning = device->isOpen() && device->isPlaying();
        scene.silentSeconds = now - lastMoved;
        // A killed server refuses the connection at once, even before its
        // clients hear of it.
        if (auto* jack = dynamic_cast<JackDevice*> (device))
            scene.serverMayAnswer = ! jack->serverShutItDown() && scene.jackServer;
    }
    return scene;
}

WatchDecision DeviceWatch::poll()
{
    auto now = look();
    if (! started)
    {
        // The list the device manager scanned at start-up is the first look.
        last = now;
        started = true;
    }
    // Scanned before deciding, so that a device gone from the list is seen
    // as dead in the same look.
    if (listMayHaveChanged (last, now))
    {
        rescan();
        now.deviceListed = ! now.deviceOpen || currentDeviceListed();
    }
    const auto decision = decide (last, now);
    last = now;

    tellHung (decision, now);
    if (decision.deviceDied)
        deviceDied();
    if (decision.listChanged)
        announce();
    // Not in the look that saw it die: a server still going down may answer once more.
    if (lostType.isNotEmpty() && ! decision.deviceDied)
        reopenIfBack();
    return decision;
}

void DeviceWatch::tellHung (const WatchDecision& decision, const DeviceScene& now)
{
    if (decision.deviceHung && hungType.isEmpty())
    {
        if (auto* device = manager.getCurrentAudioDevice())
        {
            hungType = device->getTypeName();
            hungName = device->getName();
            if (onDeviceHung != nullptr)
                onDeviceHung (hungType, hungName);
        }
        return;
    }
    if (hungType.isEmpty() || decision.deviceHung)
        return;
    const auto type = hungType, name = hungName;
    hungType.clear();
    hungName.clear();
    // Dead instead: the loss says so.
    if (! decision.deviceDied && now.deviceOpen && onDeviceAnswers != nullptr)
        onDeviceAnswers (type, name);
}

void DeviceWatch::openWhenListed (const juce::String& type, const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    lostType = type;
    lostName = setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : setup.inputDeviceName;
    lostSetup = setup;
    triggerAsyncUpdate();
}

bool DeviceWatch::currentDeviceListed()
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return false;
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == device->getTypeName())
            return type->getDeviceNames (false).contains (device->getName())
                || type->getDeviceNames (true).contains (device->getName());
    return false;
}

void DeviceWatch::deviceDied()
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    lostType = device->getTypeName();
    lostName = device->getName();
    lostSetup = manager.getAudioDeviceSetup();

    manager.closeAudioDevice();
    deviceSeen = nullptr;
    last.deviceOpen = false;
    // Its stop asked for another look at once; the next timer tick is soon
    // enough to open it again.
    cancelPendingUpdate();

    if (onDeviceLost != nullptr)
        onDeviceLost (lostType, lostName);
    manager.sendChangeMessage();
}

void DeviceWatch::rescan()
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (auto* rescanning = dynamic_cast<RescanningDeviceType*> (type))
        {
            rescanning->markStale();
            rescanning->scanIfStale();
        }
}

void DeviceWatch::announce()
{
    // One announcement is enough: the manager checks the open device against
    // every type's list and sends one change message.
    for (auto* type : manager.getAvailableDeviceTypes())
        if (auto* rescanning = dynamic_cast<RescanningDeviceType*> (type))
        {
            rescanning->announceChange();
            return;
        }
    manager.sendChangeMessage();
}

void DeviceWatch::reopenIfBack()
{
    if (manager.getCurrentAudioDevice() != nullptr)
    {
        // Another device was chosen meanwhile (or this one was, by the user
        // or the desk rules): that choice stands.
        lostType.clear();
        lostName.clear();
        return;
    }

    auto* type = [this]() -> juce::AudioIODeviceType*
    {
        for (auto* t : manager.getAvailableDeviceTypes())
            if (t->getTypeName() == lostType)
                return t;
        return nullptr;
    }();
    if (type == nullptr)
        return;

    const auto listed = type->getDeviceNames (false).contains (lostName) || type->getDeviceNames (true).contains (lostName);
    if (! listed || (mayReopen != nullptr && ! mayReopen (lostType, lostName)))
        return;

    // A set-up saved without an input device would pass no audio in.
    auto setup = lostSetup;
    if (setup.inputDeviceName.isEmpty())
        if (const auto inputs = type->getDeviceNames (true); juce::isPositiveAndBelow (type->getDefaultDeviceIndex (true), inputs.size()))
        {
            setup.inputDeviceName = inputs[type->getDefaultDeviceIndex (true)];
            setup.useDefaultInputChannels = true;
        }

    if (manager.getCurrentAudioDeviceType() != lostType)
        manager.setCurrentAudioDeviceType (lostType, true);
    const auto error = manager.setAudioDeviceSetup (setup, true);
    if (error.isEmpty() && manager.getCurrentAudioDevice() != nullptr)
    {
        lostType.clear();
        lostName.clear();
    }
    // Otherwise the next poll tries again: a server that has just started
    // may not have made its ports yet.
}

//==============================================================================
void DeviceWatch::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    // The manager adds every callback after the first into the outputs.
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);
    blocks.fetch_add (1, std::memory_order_relaxed);
}

void DeviceWatch::audioDeviceStopped()
{
    // JACK shuts a device down from its own thread: look at once rather
    // than at the next tick. A stop the message thread asked for costs one
    // extra look.
    triggerAsyncUpdate();
}
} // namespace platform
