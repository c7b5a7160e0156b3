#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform
{
/** One look at the machine's audio devices and at the open device. */
struct DeviceScene
{
    juce::String cards;           ///< the kernel's list of sound cards; empty when there is none
    bool jackServer = false;      ///< the JACK server this process would use answers
    bool deviceOpen = false;      ///< the device manager holds a device
    bool deviceRunning = false;   ///< that device says it is open and playing
    bool deviceListed = true;     ///< its type still lists it (after any rescan)
    double silentSeconds = 0.0;   ///< since its audio callbacks last moved on
    bool serverMayAnswer = false; ///< that device waits on a server that is there and may go on (JACK, not shut down)
};

/** What one look calls for. */
struct WatchDecision
{
    bool listChanged = false;   ///< rescan the device types once and tell the manager
    bool deviceDied = false;    ///< close the open device and report it lost
    bool deviceHung = false;    ///< silent, but its server is there: report it, keep the device
};

/** Audio callbacks missing this long mean the device is dead: an ALSA device
    whose read or write failed just ends its thread without a word. */
inline constexpr double deviceStallSeconds = 1.5;

/** A server that is still there but has sent no block for this long has
    stopped answering (a JACK server stopped or swamped): told sooner than a
    death, since nothing is closed for it and it is taken back as soon as
    blocks come again. A thousand blocks of JACK's usual size. */
inline constexpr double serverStallSeconds = 1.0;

/** Whether the machine's devices may have changed between two looks. */
bool listMayHaveChanged (const DeviceScene& before, const DeviceScene& now);

/** The watch's rule, from the previous look and this one. A device that its
    type no longer lists is dead too: the watch closes it itself rather than
    leave it to the device manager, which would open some default device in
    its place and so play the show's routing wherever that is.

    A silent device whose server is still there (a JACK server stopped or
    swamped) is hung, not dead: closing it would need that server's answer
    too, and when the server goes on, so does the device. */
WatchDecision decide (const DeviceScene& before, const DeviceScene& now);

/** The sound cards present: /proc/asound/cards, or the names in /dev/snd
    when that is missing; empty when neither exists. A few microseconds. */
juce::String readSoundCards();

/** The socket of the JACK server this process would connect to (the one
    JACK_DEFAULT_SERVER names, else "default"). */
juce::String jackServerSocketPath();

/** Whether a JACK server listens there: one connect() to its socket, no
    client opened (a killed server leaves its socket file behind). */
bool jackServerAnswers();

/** Watches the audio devices as the operating system does elsewhere for its
    own audio layer: about once a second, cheaply, and at once when the open
    device stops on its own (JACK's shutdown).

    When the list of devices may have changed (a sound card came or went, the
    JACK server appeared or went away) it rescans each rescanning device type
    once and tells the device manager, which sends its change message. When
    the open device died (JACK shut it down, an ALSA thread stopped after a
    failed read or write) it closes it, reports it through onDeviceLost and
    sends the manager's change message; once that device is listed again and
    no other was chosen meanwhile, it opens it again with its old set-up.

    Message thread, except the audio callback it adds to the manager, which
    only counts blocks. Create it after the engine's callback was added, so
    that the engine stays the manager's first callback. */
class DeviceWatch : private juce::Timer,
                    private juce::AsyncUpdater,
                    private juce::AudioIODeviceCallback
{
public:
    /** Where the watch looks; tests and benchmarks put in their own. */
    struct Sources
    {
        std::function<juce::String()> cards;
        std::function<bool()> jackServer;
    };

    /** Looks at the machine: readSoundCards() and jackServerAnswers(). */
    explicit DeviceWatch (juce::AudioDeviceManager& manager);
    DeviceWatch (juce::AudioDeviceManager& manager, Sources sources);
    ~DeviceWatch() override;

    /** Takes a first look and polls every `intervalMs` from then on. A
        quarter of a second tells a hung server within one and a half (its
        stall, the look that last saw blocks move, and the next). */
    void start (int intervalMs = 250);

    /** One look now, as the timer does; returns what it decided. */
    WatchDecision poll();

    /** The open device died (type name, device name); it is closed already.
        Called before the manager's change message is sent. */
    std::function<void (const juce::String& type, const juce::String& name)> onDeviceLost;

    /** Asked before a lost device that is listed again is opened; unset, yes. */
    std::function<bool (const juce::String& type, const juce::String& name)> mayReopen;

    /** The open device went silent while its server is still there (type
        name, device name). The device stays open. */
    std::function<void (const juce::String& type, const juce::String& name)> onDeviceHung;

    /** The device told as hung plays again. */
    std::function<void (const juce::String& type, const juce::String& name)> onDeviceAnswers;

    /** Opens this set-up of that type once the type lists it, as for a lost
        device that came back, without reporting a loss: the device a slow or
        hung server keeps from opening at start-up. */
    void openWhenListed (const juce::String& type, const juce::AudioDeviceManager::AudioDeviceSetup& setup);

    /** Whether a JACK server answered at the last look (its socket takes connections). */
    bool jackServerSeen() const noexcept { return last.jackServer; }

    /** The device lost and not yet back ("type|name"), empty when none. */
    juce::String lostDevice() const { return lostType.isEmpty() ? juce::String() : lostType + "|" + lostName; }

private:
    DeviceScene look();
    bool currentDeviceListed();
    void deviceDied();
    void rescan();
    void announce();
    void reopenIfBack();
    void tellHung (const WatchDecision& decision, const DeviceScene& now);

    void timerCallback() override { poll(); }
    void handleAsyncUpdate() override { poll(); }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { starts.fetch_add (1, std::memory_order_relaxed); }
    void audioDeviceStopped() override;

    juce::AudioDeviceManager& manager;
    Sources sources;
    DeviceScene last;
    bool started = false;

    std::atomic<std::uint64_t> blocks { 0 }, starts { 0 };
    std::uint64_t blocksSeen = 0, startsSeen = 0;
    juce::AudioIODevice* deviceSeen = nullptr;
    double lastMoved = 0.0;

    juce::String lostType, lostName;
    juce::String hungType, hungName;   // told as hung, not yet answering
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceWatch)
};
} // namespace platform
