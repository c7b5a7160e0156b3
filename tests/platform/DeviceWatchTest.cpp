// The device watch as a table of its decisions, and at work on a device
// manager whose device type lists "cards" from a list the test plugs and
// unplugs, as the kernel's card list changes under ALSA.

#include "platform/DeviceWatch.h"
#include "platform/RescanningDeviceType.h"

#include "tests/common/ChangeCounter.h"
#include "tests/common/TestAudioDevice.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using platform::DeviceScene;

namespace
{
DeviceScene scene (const char* cards, bool jack, bool open, bool running, double silent, bool listed = true, bool mayAnswer = false)
{
    DeviceScene s;
    s.cards = cards;
    s.jackServer = jack;
    s.deviceOpen = open;
    s.deviceRunning = running;
    s.silentSeconds = silent;
    s.deviceListed = listed;
    s.serverMayAnswer = mayAnswer;
    return s;
}

/** The machine the fake type looks at: which cards are plugged in now. */
struct Machine
{
    juce::StringArray plugged;
    int typesMade = 0;
    int scans = 0;
};

/** Like JUCE's ALSA type: lists what was plugged in when it scanned, and
    never looks again (the wrapper makes a new one per change). */
class CardType : public juce::AudioIODeviceType
{
public:
    explicit CardType (Machine& m) : juce::AudioIODeviceType ("Cards"), machine (m) { ++machine.typesMade; }

    void scanForDevices() override
    {
        if (scanned)
            return;
        scanned = true;
        names = machine.plugged;
        ++machine.scans;
    }
    juce::StringArray getDeviceNames (bool) const override { return names; }
    int getDefaultDeviceIndex (bool) const override { return names.isEmpty() ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        const auto name = output.isNotEmpty() ? output : input;
        if (! names.contains (name))
            return nullptr;
        testing_support::TestDeviceDescription d;
        d.name = name;
        d.inputNames = testing_support::numberedNames ("In", 2);
        d.outputNames = testing_support::numberedNames ("Out", 2);
        return new testing_support::TestAudioDevice (d, getTypeName());
    }

private:
    Machine& machine;
    bool scanned = false;
    juce::StringArray names;
};

/** A device manager with the rescanning card type, a watch on it whose card
    list is the machine's, and "USB Desk" open. */
struct Rig
{
    Machine machine;
    juce::AudioDeviceManager manager;
    std::unique_ptr<platform::DeviceWatch> watch;
    juce::StringArray lost;

    explicit Rig (juce::StringArray plugged = { "USB Desk", "Built-in" })
    {
        machine.plugged = plugged;
        manager.addAudioDeviceType (std::make_unique<platform::RescanningDeviceType> (
            std::make_unique<CardType> (machine), [this] { return std::make_unique<CardType> (machine); },
            platform::RescanningDeviceType::Recreate::yes));
        open ("USB Desk");

        platform::DeviceWatch::Sources sources;
        sources.cards = [this] { return machine.plugged.joinIntoString ("\n"); };
        sources.jackServer = [] { return false; };
        watch = std::make_unique<platform::DeviceWatch> (manager, sources);
        watch->onDeviceLost = [this] (const juce::String& type, const juce::String& name) { lost.add (type + "|" + name); };
        watch->start (60 * 60 * 1000);   // the test polls
    }

    ~Rig()
    {
        watch.reset();
        manager.closeAudioDevice();
    }

    juce::String open (const juce::String& name)
    {
        manager.setCurrentAudioDeviceType ("Cards", true);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = setup.inputDeviceName = name;
        return manager.setAudioDeviceSetup (setup, true);
    }

    juce::String current()
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    testing_support::TestAudioDevice* device()
    {
        return dynamic_cast<testing_support::TestAudioDevice*> (manager.getCurrentAudioDevice());
    }

    /** Runs one block through the open device, as its audio thread would. */
    bool tick()
    {
        auto* d = device();
        juce::AudioBuffer<float> in (2, 256), out (2, 256);
        in.clear();
        return d != nullptr && d->processBlock (in, out);
    }
};
} // namespace

TEST (DeviceWatch, DecidesFromTwoLooks)
{
    constexpr double stall = platform::deviceStallSeconds;
    constexpr double hang = platform::serverStallSeconds;
    struct Case
    {
        const char* what;
        DeviceScene before, now;
        bool listChanged, deviceDied, deviceHung;
    };
    const Case cases[] = {
        { "nothing moved",                scene ("0 [PCH]", false, true, true, 0.0),  scene ("0 [PCH]", false, true, true, 0.2),  false, false, false },
        { "a card plugged in",            scene ("0 [PCH]", false, true, true, 0.0),  scene ("0 [PCH]\n1 [USB]", false, true, true, 0.0), true, false, false },
        { "the open card unplugged",      scene ("0 [PCH]\n1 [USB]", false, true, true, 0.0), scene ("0 [PCH]", false, true, true, 0.0, false), true, true, false },
        { "another card unplugged",       scene ("0 [PCH]\n1 [USB]", false, true, true, 0.0), scene ("0 [PCH]", false, true, true, 0.0, true), true, false, false },
        { "the JACK server started",      scene ("", false, false, false, 0.0),       scene ("", true, false, false, 0.0),        true, false, false },
        { "JACK shut its device down",    scene ("", true, true, true, 0.0),          scene ("", true, true, false, 0.0),         false, true, false },
        { "the JACK server went away",    scene ("", true, true, true, 0.0),          scene ("", false, true, false, 0.0, false), true, true, false },
        { "ALSA thread ended (silent)",   scene ("0 [PCH]", false, true, true, 0.5),  scene ("0 [PCH]", false, true, true, stall), false, true, false },
        { "a slow block is not a death",  scene ("0 [PCH]", false, true, true, 0.0),  scene ("0 [PCH]", false, true, true, stall - 0.1), false, false, false },
        { "no device, nothing dies",      scene ("0 [PCH]", false, false, false, 0.0), scene ("0 [PCH]", false, false, false, 9.0, false), false, false, false },
        // A JACK server that stops answering keeps its socket: hung, not dead.
        { "a JACK server stopped",        scene ("", true, true, true, 0.5, true, true), scene ("", true, true, true, hang, true, true), false, false, true },
        { "a JACK block late, not hung",  scene ("", true, true, true, 0.0, true, true), scene ("", true, true, true, hang - 0.1, true, true), false, false, false },
        { "a stopped server killed",      scene ("", true, true, true, stall, true, true), scene ("", false, true, true, stall + 1.0, true, false), true, true, false },
        { "shut down while stopped",      scene ("", true, true, true, stall, true, true), scene ("", true, true, false, stall + 1.0, true, false), false, true, false },
    };
    for (const auto& c : cases)
    {
        const auto d = platform::decide (c.before, c.now);
        EXPECT_EQ (d.listChanged, c.listChanged) << c.what;
        EXPECT_EQ (d.deviceDied, c.deviceDied) << c.what;
        EXPECT_EQ (d.deviceHung, c.deviceHung) << c.what;
    }
}

TEST (DeviceWatch, AskingForTheListScansOncePerChange)
{
    Machine machine;
    machine.plugged = { "Built-in" };
    platform::RescanningDeviceType type (std::make_unique<CardType> (machine), [&] { return std::make_unique<CardType> (machine); },
                                         platform::RescanningDeviceType::Recreate::yes);

    // A start page asking every second for a minute: one scan.
    for (int i = 0; i < 60; ++i)
        type.scanIfStale();
    EXPECT_EQ (machine.scans, 1);
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({ "Built-in" }));

    // A card plugged in is seen only once the list is marked stale, and then
    // by a new inner type, since the old one will not look again.
    machine.plugged.add ("USB Desk");
    type.scanIfStale();
    EXPECT_EQ (type.getDeviceNames (false).size(), 1);
    type.markStale();
    for (int i = 0; i < 60; ++i)
        type.scanIfStale();
    EXPECT_EQ (machine.scans, 2);
    EXPECT_EQ (machine.typesMade, 2);
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({ "Built-in", "USB Desk" }));

    // The audio settings page's explicit scan still looks.
    machine.plugged.remove (0);
    type.scanForDevices();
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({ "USB Desk" }));
}

TEST (DeviceWatch, AnUnpluggedCardIsClosedReportedAndOpenedAgainWhenBack)
{
    Rig rig;
    ASSERT_EQ (rig.current(), "USB Desk");
    testing_support::ChangeCounter changes (rig.manager);
    changes.take();

    // Nothing changed: a poll scans nothing and says nothing.
    const int scansBefore = rig.machine.scans;
    ASSERT_TRUE (rig.tick());
    rig.watch->poll();
    EXPECT_EQ (rig.machine.scans, scansBefore);
    EXPECT_EQ (changes.take(), 0);
    EXPECT_TRUE (rig.lost.isEmpty());

    // Unplugged: one rescan, the device closed (not swapped for the built-in
    // one), reported once, and the manager's change message sent.
    rig.machine.plugged.removeString ("USB Desk");
    const auto decision = rig.watch->poll();
    EXPECT_TRUE (decision.listChanged);
    EXPECT_TRUE (decision.deviceDied);
    EXPECT_EQ (rig.machine.scans, scansBefore + 1);
    EXPECT_EQ (rig.current(), "");
    EXPECT_EQ (rig.lost, juce::StringArray ({ "Cards|USB Desk" }));
    EXPECT_EQ (rig.watch->lostDevice(), "Cards|USB Desk");
    EXPECT_GE (changes.take(), 1);

    rig.watch->poll();
    EXPECT_EQ (rig.lost.size(), 1) << "a loss is reported once";

    // Plugged back in: listed again and opened with its old set-up.
    rig.machine.plugged.add ("USB Desk");
    rig.watch->poll();
    EXPECT_EQ (rig.current(), "USB Desk");
    EXPECT_EQ (rig.watch->lostDevice(), "");
    EXPECT_TRUE (rig.tick());
    EXPECT_GE (changes.take(), 1);
}

TEST (DeviceWatch, ADeviceThatStopsOnItsOwnOrFallsSilentIsLost)
{
    {
        // JACK's shutdown: the device closes itself from another thread.
        Rig rig;
        ASSERT_NE (rig.device(), nullptr);
        rig.device()->close();
        EXPECT_TRUE (rig.watch->poll().deviceDied);
        EXPECT_EQ (rig.lost, juce::StringArray ({ "Cards|USB Desk" }));
        EXPECT_EQ (rig.current(), "");

        // Still listed, so the next look opens it again.
        rig.watch->poll();
        EXPECT_EQ (rig.current(), "USB Desk");
    }
    {
        // An ALSA thread that ended after a failed write: open, "playing",
        // and no block for longer than the stall limit.
        Rig rig;
        ASSERT_TRUE (rig.tick());
        rig.watch->poll();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        bool died = false;
        while (! died && juce::Time::getMillisecondCounterHiRes() - start < 10000.0)
        {
            juce::Thread::sleep (100);
            died = rig.watch->poll().deviceDied;
        }
        EXPECT_TRUE (died);
        EXPECT_GE ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, platform::deviceStallSeconds - 0.2);
        EXPECT_EQ (rig.lost.size(), 1);
    }
    {
        // Blocks that keep coming are no stall, however long the watch looks.
        Rig rig;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (juce::Time::getMillisecondCounterHiRes() - start < 2500.0)
        {
            ASSERT_TRUE (rig.tick());
            juce::Thread::sleep (50);
            EXPECT_FALSE (rig.watch->poll().deviceDied);
        }
        EXPECT_TRUE (rig.lost.isEmpty());
    }
}

TEST (DeviceWatch, AReturningDeviceIsNotForcedOverTheUsersChoiceOrAVeto)
{
    {
        Rig rig;
        rig.machine.plugged.removeString ("USB Desk");
        rig.watch->poll();
        ASSERT_EQ (rig.current(), "");
        // The user picks the built-in device meanwhile: it stays when the desk is back.
        ASSERT_EQ (rig.open ("Built-in"), "");
        rig.machine.plugged.add ("USB Desk");
        rig.watch->poll();
        EXPECT_EQ (rig.current(), "Built-in");
        EXPECT_EQ (rig.watch->lostDevice(), "");
    }
    {
        Rig rig;
        rig.watch->mayReopen = [] (const juce::String&, const juce::String&) { return false; };
        rig.machine.plugged.removeString ("USB Desk");
        rig.watch->poll();
        rig.machine.plugged.add ("USB Desk");
        rig.watch->poll();
        EXPECT_EQ (rig.current(), "") << "left to whoever vetoed it";
        EXPECT_EQ (rig.watch->lostDevice(), "Cards|USB Desk");
    }
}

TEST (DeviceWatch, TheJackServerIsFoundByItsSocket)
{
    // No server of this name: no socket, no answer, and no client was opened to find out.
    const auto name = "pondera-watch-none-" + juce::String (juce::Random().nextInt (1 << 30));
    ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    EXPECT_TRUE (platform::jackServerSocketPath().contains (name));
    EXPECT_FALSE (platform::jackServerAnswers());

    // A socket file left behind by a killed server does not answer either.
    const juce::File stale (platform::jackServerSocketPath());
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE (fd, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, stale.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        ASSERT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        EXPECT_FALSE (platform::jackServerAnswers()) << "bound but not listening";
        ASSERT_EQ (::listen (fd, 4), 0);
        EXPECT_TRUE (platform::jackServerAnswers());
        ::close (fd);
    }
    EXPECT_FALSE (platform::jackServerAnswers()) << "closed: the file stays, nobody answers";
    // Not File::deleteFile: JUCE takes a socket for a folder (S_IFSOCK holds
    // S_IFDIR's bit) and tries rmdir, which leaves the file in /dev/shm.
    EXPECT_EQ (::unlink (stale.getFullPathName().toRawUTF8()), 0);
    ::unsetenv ("JACK_DEFAULT_SERVER");
}
