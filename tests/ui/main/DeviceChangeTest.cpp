// Audio interfaces plugged in and out while the window runs, through the
// test device type: the window switches to a newly plugged desk, offers the
// switch when a desk is already in use, holds the outputs for a lost desk and
// gives a returning one its routing back, waits for the last desk at start-up,
// and lets only the last of a burst of switches act.

#include "platform/DeviceWatch.h"
#include "tests/common/TestSupport.h"
#include "tests/common/TestAudioDevice.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"
#include "tests/ui/ScreenShots.h"

#include <algorithm>
#include <vector>

using namespace cindral;
using testing_support::TestDeviceDescription;

namespace
{
class DeviceChanges : public main_test::ControllerFixture
{
protected:
    // The engine plays through whatever device is open, as the application's is.
    void SetUp() override { engine->deviceManager.addAudioCallback (engine.get()); }
    void TearDown() override
    {
        controller.reset();
        engine->deviceManager.removeAudioCallback (engine.get());
        engine->deviceManager.closeAudioDevice();
        settle (50);
    }

    static TestDeviceDescription device (const juce::String& name, double rate = 48000.0)
    {
        TestDeviceDescription d;
        d.name = name;
        d.inputNames = testing_support::numberedNames ("In", 8);
        d.outputNames = testing_support::numberedNames ("Out", 8);
        d.sampleRate = rate;
        return d;
    }

    static juce::String keyOf (const juce::String& name)
    {
        return juce::String (testing_support::TestAudioDeviceType::typeName) + "|" + name;
    }

    /** A machine whose sound cards never change and whose JACK server answers or not. */
    static platform::DeviceWatch::Sources steadyMachine (bool jackAnswers)
    {
        platform::DeviceWatch::Sources machine;
        machine.cards = [] { return juce::String ("0 [PCH]"); };
        machine.jackServer = [jackAnswers] { return jackAnswers; };
        return machine;
    }

    /** The window hooked to `watch`, its timer stopped: the test looks by hand. */
    MainComponent& openWatchedBy (platform::DeviceWatch& watch)
    {
        watch.start (60 * 60 * 1000);
        auto withWatch = context();
        withWatch.deviceWatch = &watch;
        controller = std::make_unique<MainComponent> (withWatch);
        controller->stopTimer();
        return *controller;
    }

    void open (const juce::String& name, double rate = 48000.0)
    {
        juce::BigInteger all;
        all.setRange (0, 8, true);
        ASSERT_EQ (testing_support::openTestDevice (engine->deviceManager, device (name, rate), all, all), juce::String());
    }

    /** Every channel back on its own output, nothing to Main: a desk's routing. */
    void routeOneToOne()
    {
        for (int i = 0; i < engine->activeChannelCount.load(); ++i)
        {
            auto& c = *engine->channels[(size_t) i];
            c.toMain = false;
            c.directOutPre = true;
            c.directOut = i;
        }
        engine->mainBus.outLeft = -1;
        engine->mainBus.outRight = -1;
    }

    std::vector<int> directOuts() const
    {
        std::vector<int> outs;
        for (int i = 0; i < engine->activeChannelCount.load(); ++i)
            outs.push_back (engine->channels[(size_t) i]->directOut.load());
        return outs;
    }

    /** One block through the open test device: the peak of its outputs. */
    float outputPeak()
    {
        auto* d = testing_support::currentTestDevice (engine->deviceManager);
        if (d == nullptr)
            return -1.0f;
        juce::AudioBuffer<float> in (8, 256), out (8, 256);
        for (int c = 0; c < 8; ++c)
            for (int i = 0; i < 256; ++i)
                in.setSample (c, i, 0.5f);
        out.clear();
        if (! d->processBlock (in, out))
            return -1.0f;
        float peak = 0.0f;
        for (int c = 0; c < 8; ++c)
            peak = std::max (peak, out.getMagnitude (c, 0, 256));
        return peak;
    }

    juce::StringArray bannerButtons() const
    {
        juce::StringArray texts;
        for (int i = 0; i < controller->getBanner().getNumActionButtons(); ++i)
            texts.add (controller->getBanner().getActionButton (i)->getButtonText());
        return texts;
    }

    /** Lets the device manager's change message (and what it schedules) arrive. */
    static void settle (int ms = 100)
    {
        testing_support::settleMessages (ms);
    }

    juce::String current() const { return controller->keyOfCurrentDevice(); }

    /** No window, no device open and none plugged in: a fresh start for the next case. */
    void unplugEverything()
    {
        controller.reset();
        engine->deviceManager.closeAudioDevice();
        for (const auto& name : type().getDeviceNames (false))
            type().removeDevice (name);
    }

    testing_support::TestAudioDeviceType& type() { return testing_support::testDeviceTypeOf (engine->deviceManager); }
};

TEST_F (DeviceChanges, ANewlyPluggedDeskIsSwitchedToOrOffered)
{
    struct Case
    {
        const char* what;
        const char* inUse;      // the device open when the window is built
        const char* plugged;    // the device plugged in afterwards
        bool autoSwitch;
        bool switches;          // the window moves to the plugged device at once
        bool offers;            // the banner offers the switch instead
    };
    const Case cases[] {
        { "a desk while a plain interface is in use", "USB Audio CODEC", "WING", true, true, false },
        { "a second desk while a desk is in use", "X32", "WING", true, false, true },
        { "a plain interface", "X32", "USB Audio CODEC", true, false, false },
        { "a desk with automatic switching off", "USB Audio CODEC", "WING", false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        unplugEverything();
        settle();
        settings->setValue ("autoSwitchToDesk", c.autoSwitch);
        settings->removeValue ("lastDesk");
        open (c.inUse);
        build();
        ASSERT_EQ (current(), keyOf (c.inUse));

        type().addDevice (device (c.plugged));
        settle (600);

        EXPECT_TRUE (controller->devices().deviceKeys().contains (keyOf (c.plugged)));
        EXPECT_EQ (current(), keyOf (c.switches ? c.plugged : c.inUse));
        const bool offered = controller->getBanner().isVisible() && bannerButtons().contains ("Switch to it");
        EXPECT_EQ (offered, c.offers);
        if (c.offers)
        {
            EXPECT_EQ (controller->getBanner().getTitle(), "Behringer WING connected");
            EXPECT_EQ (controller->getBanner().getDetail(), "Pondera is using X32. Switch to the new desk?");
            controller->getBanner().getActionButton (0)->triggerClick();
            settle (600);
            EXPECT_EQ (current(), keyOf (c.plugged)) << "the offer's button switches";
        }
    }
}

TEST_F (DeviceChanges, ALostDeskHoldsTheOutputsAndGetsItsRoutingBackWhenItReturns)
{
    open ("USB Audio CODEC");
    open ("WING");
    auto& w = build();
    ASSERT_EQ (current(), keyOf ("WING"));
    routeOneToOne();
    engine->channels[2]->directOut = 5;   // something only this desk's memory knows
    const auto deskRouting = directOuts();
    ASSERT_GT (outputPeak(), 0.0f) << "the channels play before the loss";

    type().removeDevice ("WING");
    settle (700);   // the follow-up runs 400 ms after the change
    EXPECT_EQ (current(), keyOf ("USB Audio CODEC")) << "the system fell back to the computer's device";
    EXPECT_TRUE (engine->outputsHeld.load());
    EXPECT_EQ (outputPeak(), 0.0f) << "nothing of the desk's routing plays on the stand-in";
    EXPECT_EQ (w.devices().awaitedDesk(), keyOf ("WING"));
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::amber);
    EXPECT_EQ (w.getBanner().getTitle(), "Lost Behringer WING");
    EXPECT_EQ (bannerButtons(), juce::StringArray ("Use USB Audio CODEC instead"));
    EXPECT_EQ (directOuts(), deskRouting) << "the routing stays as it was, silent";
    EXPECT_TRUE (w.devices().memory().getChildWithProperty ("device", keyOf ("WING")).isValid())
        << "the desk's routing is remembered under its key";
    EXPECT_FALSE (w.devices().memory().getChildWithProperty ("device", keyOf ("USB Audio CODEC")).isValid())
        << "the stand-in never gets the desk's routing";

    // Meanwhile the routing changes on the stand-in; the desk's must come back.
    for (int i = 0; i < engine->activeChannelCount.load(); ++i)
        engine->channels[(size_t) i]->directOut = -1;

    type().addDevice (device ("WING"));
    settle (700);
    EXPECT_EQ (current(), keyOf ("WING")) << "switched back at once";
    EXPECT_FALSE (engine->outputsHeld.load());
    EXPECT_TRUE (w.devices().awaitedDesk().isEmpty());
    EXPECT_EQ (directOuts(), deskRouting) << "the routing used with the desk is back";
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::green);
    EXPECT_EQ (w.getBanner().getTitle(), "Behringer WING is back");
    EXPECT_EQ (bannerButtons(), juce::StringArray ({ "Desk setup steps", "Undo" }));
    EXPECT_EQ (settings->getValue ("lastDesk"), keyOf ("WING"));
    EXPECT_GT (outputPeak(), 0.0f) << "audible again";
}

TEST_F (DeviceChanges, AnOutputChosenFromItsMenuComesBackWithTheDeskThatWasLost)
{
    open ("USB Audio CODEC");
    open ("WING");
    auto& w = build();
    auto recorder = std::make_unique<main_test::RecordedEffects>();
    auto* fx = recorder.get();
    w.useEffects (std::move (recorder));
    routeOneToOne();

    // Not remembered at the choice: the loss stores what the desk played.
    w.showChannelOutputs (2, w);
    ASSERT_EQ (fx->menus.size(), 1u);
    fx->choose (105);
    ASSERT_EQ (engine->channels[2]->directOut.load(), 5);
    const auto deskRouting = directOuts();

    type().removeDevice ("WING");
    settle (700);
    ASSERT_EQ (current(), keyOf ("USB Audio CODEC"));
    for (int i = 0; i < engine->activeChannelCount.load(); ++i)
        engine->channels[(size_t) i]->directOut = -1;

    type().addDevice (device ("WING"));
    settle (700);
    ASSERT_EQ (current(), keyOf ("WING"));
    EXPECT_EQ (directOuts(), deskRouting) << "the output chosen before the loss is back";
}

TEST_F (DeviceChanges, TheLossBannersButtonPlaysOnThisComputerInstead)
{
    open ("USB Audio CODEC");
    open ("WING");
    auto& w = build();
    routeOneToOne();
    type().removeDevice ("WING");
    settle (700);
    ASSERT_TRUE (engine->outputsHeld.load());
    ASSERT_EQ (bannerButtons(), juce::StringArray ("Use USB Audio CODEC instead"));

    w.getBanner().getActionButton (0)->triggerClick();
    settle (50);
    EXPECT_FALSE (engine->outputsHeld.load());
    EXPECT_TRUE (w.devices().awaitedDesk().isEmpty());
    // A device never seen before is routed as a mixer, without a banner.
    EXPECT_TRUE (engine->channels[0]->toMain.load());
    EXPECT_EQ (engine->mainBus.outLeft.load(), 0);
    EXPECT_FALSE (w.getBanner().isVisible());
}

TEST_F (DeviceChanges, SwitchingAwayFromAPluggedDeskIsNoLoss)
{
    open ("USB Audio CODEC");
    open ("WING");
    auto& w = build();
    routeOneToOne();
    ASSERT_TRUE (w.switchToDevice (keyOf ("USB Audio CODEC")));
    settle (700);
    EXPECT_FALSE (engine->outputsHeld.load());
    EXPECT_TRUE (w.devices().awaitedDesk().isEmpty());
    // Never seen, plain, mode "desk": routed as inserts with a result banner.
    EXPECT_EQ (w.getBanner().getTitle(), "USB Audio CODEC (8 in / 8 out)");
    EXPECT_TRUE (bannerButtons().contains ("Mix in Pondera instead"));
    EXPECT_TRUE (w.devices().memory().getChildWithProperty ("device", keyOf ("WING")).isValid());
}

TEST_F (DeviceChanges, OnlyTheLastOfTwoQuickSwitchesActs)
{
    open ("X32 Rack");
    type().addDevice (device ("WING"));
    type().addDevice (device ("USB Audio CODEC"));
    settings->setValue ("autoSwitchToDesk", false);
    auto& w = build();
    settle (100);

    ASSERT_TRUE (w.switchToDevice (keyOf ("WING")));
    settle (100);
    ASSERT_TRUE (w.switchToDevice (keyOf ("USB Audio CODEC")));
    settle (800);

    EXPECT_EQ (current(), keyOf ("USB Audio CODEC"));
    EXPECT_EQ (settings->getValue ("lastDesk"), juce::String()) << "the WING's turn never came";
    EXPECT_EQ (w.getBanner().getTitle(), "USB Audio CODEC (8 in / 8 out)");
}

TEST_F (DeviceChanges, NoDeviceAfterAPlainInterfaceRoutesNothing)
{
    open ("USB Audio CODEC");
    auto& w = build();
    routeOneToOne();
    const auto before = directOuts();
    engine->deviceManager.closeAudioDevice();
    settle (700);
    EXPECT_TRUE (w.devices().currentKey().isEmpty());
    EXPECT_FALSE (w.getBanner().isVisible());
    EXPECT_FALSE (engine->outputsHeld.load());
    EXPECT_EQ (directOuts(), before);
}

TEST_F (DeviceChanges, ATakeStoppedByTheNewRateIsSaidInTheBanner)
{
    open ("USB Audio CODEC");
    type().addDevice (device ("Studio Interface", 44100.0));
    auto& w = build();
    w.stopTimer();   // the recording status must not take the notice first
    const auto take = folder.getChildFile ("take");
    std::string error;
    ASSERT_TRUE (engine->recording.start (take.getFullPathName().toStdString(), 48000.0, "Test", { { 128, "Main", "" } }, error))
        << error;

    ASSERT_TRUE (w.switchToDevice (keyOf ("Studio Interface")));
    settle (700);
    EXPECT_FALSE (engine->recording.isTakeRunning());
    EXPECT_EQ (w.getBanner().getTitle(), "The recording stopped");
    EXPECT_TRUE (w.getBanner().getDetail().contains ("44100")) << w.getBanner().getDetail();
}

TEST_F (DeviceChanges, TheFirstListIsWhatWasThereAndOnlyLaterListsBringNewDevices)
{
    DeviceRouting routing;
    EXPECT_FALSE (routing.hasDeviceList());
    EXPECT_EQ (routing.takeDeviceList ({ "ALSA|X32", "JACK|system" }), juce::StringArray()) << "the first list is no change";
    EXPECT_TRUE (routing.hasDeviceList());
    EXPECT_EQ (routing.takeDeviceList ({ "JACK|system", "ALSA|WING" }), juce::StringArray ("ALSA|WING"));
    EXPECT_EQ (routing.takeDeviceList ({}), juce::StringArray());
    EXPECT_EQ (routing.takeDeviceList ({ "ALSA|X32" }), juce::StringArray ("ALSA|X32")) << "back after going away";
}

TEST_F (DeviceChanges, AWindowBuiltBeforeAnyDeviceTypeListsTheDevicesOnItsFirstMessage)
{
    // As in a run without a device: nothing has asked the manager for its
    // types, and making them (JACK clients, a walk of the cards) waits.
    ASSERT_EQ (engine->deviceManager.getCurrentDeviceTypeObject(), nullptr);
    auto& w = build();
    EXPECT_EQ (engine->deviceManager.getCurrentDeviceTypeObject(), nullptr) << "no device type made while the window is built";
    EXPECT_FALSE (w.devices().hasDeviceList());

    settle (50);
    EXPECT_TRUE (w.devices().hasDeviceList());
    EXPECT_NE (engine->deviceManager.getCurrentDeviceTypeObject(), nullptr);
}

TEST_F (DeviceChanges, AnInterfaceThatDiesMidTakeIsToldAtOnceEndsTheTakeAndComesBack)
{
    open ("USB Audio CODEC");
    // Nothing on the machine changes: only the open device dies.
    platform::DeviceWatch watch (engine->deviceManager, steadyMachine (false));
    auto& w = openWatchedBy (watch);
    ASSERT_EQ (startMainMixTake(), "");
    ASSERT_GE (outputPeak(), 0.0f);

    // Shut down from under the window, as JACK does when its server dies.
    testing_support::currentTestDevice (engine->deviceManager)->close();
    ASSERT_TRUE (watch.poll().deviceDied);
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::amber) << "told at once, before any change message";
    EXPECT_EQ (w.getBanner().getTitle(), "Lost USB Audio CODEC");
    EXPECT_TRUE (w.getBanner().getDetail().contains ("opens it again as soon as it is back")) << w.getBanner().getDetail();
    EXPECT_TRUE (w.getBanner().getDetail().contains ("The recording stopped there")) << w.getBanner().getDetail();
    EXPECT_EQ (bannerButtons(), juce::StringArray ("Show the files"));
    EXPECT_FALSE (engine->recording.isTakeRunning()) << "REC is not left counting a take without audio";

    settle (700);
    EXPECT_EQ (current(), "") << "no other device plays the show meanwhile";
    EXPECT_EQ (w.getBanner().getTitle(), "Lost USB Audio CODEC") << "the banner stays";

    // Still listed: the next look opens it again, and the window says so.
    watch.poll();
    settle (700);
    EXPECT_EQ (current(), keyOf ("USB Audio CODEC"));
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::green);
    EXPECT_EQ (w.getBanner().getTitle(), "USB Audio CODEC is back");
    EXPECT_GT (outputPeak(), 0.0f) << "it plays again";

    // The routing brought back with it does not take the take's end off the
    // screen: it waits until the user has read that and closed it.
    const auto takeEnded = "Pondera opened it again. The recording stopped at the loss; its files are kept.";
    EXPECT_EQ (w.getBanner().getDetail(), takeEnded);
    EXPECT_EQ (bannerButtons(), juce::StringArray ("Show the files")) << "the files the loss ended are still offered";
    screen_test::saveScreen (screen_test::renderOf (w.getBanner()), "device-back-after-a-take-ended");
    EXPECT_EQ (w.getBanner().getWaitingTitle(), "USB Audio CODEC is back");
    w.getBanner().getCloseButton().triggerClick();
    settle (100);
    EXPECT_EQ (w.getBanner().getDetail(), "The routing you used with it last time is restored.");

    // A new take ends the notice of the one before; a routing result stays.
    w.getBanner().show (RouteBanner::Tone::amber, "Lost USB Audio CODEC", "The recording stopped there.", {}, 0,
                        notices::Kind::takeEnded);
    settings->setValue ("recordingsFolder", folder.getFullPathName());
    engine->callbackRegistered = true;   // as the application has it: attached to the device
    w.startRecording (true);
    EXPECT_TRUE (engine->recording.isTakeRunning());
    EXPECT_EQ (w.getBanner().getDetail(), "The routing you used with it last time is restored.");
    w.stopRecordingNow();

    controller.reset();   // before the watch it was hooked to
}

TEST_F (DeviceChanges, AServerThatStopsAnsweringIsToldKeepsTheTakeAndIsBackWhenItAnswers)
{
    open ("USB Audio CODEC");
    platform::DeviceWatch watch (engine->deviceManager, steadyMachine (true));
    auto& w = openWatchedBy (watch);
    ASSERT_EQ (startMainMixTake(), "");

    // What the watch says of a JACK server that is there but sends no audio.
    ASSERT_NE (watch.onDeviceHung, nullptr);
    watch.onDeviceHung ("JACK", "system");
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::amber);
    EXPECT_EQ (w.getBanner().getTitle(), "system stopped answering");
    EXPECT_TRUE (w.getBanner().getDetail().contains ("carries on as soon as it answers again")) << w.getBanner().getDetail();
    EXPECT_TRUE (w.getBanner().getDetail().contains ("The recording goes on then")) << w.getBanner().getDetail();
    EXPECT_TRUE (engine->recording.isTakeRunning()) << "a hang is not a loss: the take goes on with the server";
    EXPECT_EQ (current(), keyOf ("USB Audio CODEC")) << "nothing is closed for it";

    ASSERT_NE (watch.onDeviceAnswers, nullptr);
    watch.onDeviceAnswers ("JACK", "system");
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::green);
    EXPECT_EQ (w.getBanner().getTitle(), "system is back");

    // Told as answering again only over its own notice, never over another.
    w.getBanner().show (RouteBanner::Tone::amber, "Lost system", "gone", {}, 0);
    watch.onDeviceAnswers ("JACK", "system");
    EXPECT_EQ (w.getBanner().getTitle(), "Lost system");

    controller.reset();
}

TEST_F (DeviceChanges, TheLaunchWaitsForTheLastDeskWhenAnyOutputWouldPlay)
{
    struct Case
    {
        const char* what;
        bool directOuts, mixOutputs, mainOutputs;
        bool deskPresent;
        bool holds;
        bool switches;
    };
    const Case cases[] {
        { "channels with direct outs", true, false, false, false, true, false },
        { "only a monitor mix on outputs", false, true, false, false, true, false },
        { "only Main L/R on outputs", false, false, true, false, true, false },
        { "nothing on any output", false, false, false, false, false, false },
        { "the desk is there", true, false, false, true, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        unplugEverything();
        engine->outputsHeld = false;
        for (int b = 0; b < numAuxBuses; ++b)
            engine->removeAuxBus (b);
        settle();

        open ("MacBook Pro Speakers");
        if (c.deskPresent)
            type().addDevice (device ("WING"));
        settings->setValue ("lastDesk", keyOf ("WING"));
        for (int i = 0; i < engine->activeChannelCount.load(); ++i)
            engine->channels[(size_t) i]->directOut = c.directOuts ? i : -1;
        engine->mainBus.outLeft = c.mainOutputs ? 0 : -1;
        engine->mainBus.outRight = c.mainOutputs ? 1 : -1;
        if (c.mixOutputs)
        {
            const int mix = engine->addAuxBus ("Wedge", false, true);
            ASSERT_GE (mix, 0);
            engine->auxBuses[(size_t) mix]->outLeft = 4;
        }

        auto& w = build();
        settle (100);   // the posted launch check
        EXPECT_EQ (engine->outputsHeld.load(), c.holds);
        EXPECT_EQ (w.devices().awaitedDesk(), c.holds ? keyOf ("WING") : juce::String());
        if (c.holds)
        {
            EXPECT_EQ (w.getBanner().getTitle(), "Waiting for Behringer WING");
            EXPECT_EQ (bannerButtons(), juce::StringArray ("Use this computer instead"));
            EXPECT_EQ (outputPeak(), 0.0f);
        }
        settle (c.switches ? 600 : 0);
        EXPECT_EQ (current(), keyOf (c.switches ? "WING" : "MacBook Pro Speakers"));
    }
}

} // namespace

namespace
{
class EngineChanges : public main_test::ControllerFixture {};

TEST_F (EngineChanges, AnEditRefreshesTheStripsInPlaceUnlessTheLayoutChanged)
{
    auto& w = build();
    auto* first = w.getStrips()[0];

    engine->channels[0]->name = "Kick";
    w.changeListenerCallback (engine.get());
    EXPECT_EQ (w.getStrips()[0], first) << "a rename keeps the strips";
    EXPECT_EQ (w.getStrips()[0]->nameLabel.getText(), "Kick") << "and shows the new name at once";

    juce::String error;
    ASSERT_TRUE (engine->setChannelStereo (0, true, error)) << error;
    w.changeListenerCallback (engine.get());
    EXPECT_EQ (w.getStrips().size(), 7) << "a new pair rebuilds them";
    EXPECT_EQ (w.getLayoutPairs(), "-a------");
}
TEST_F (DeviceChanges, AMixerRoutedWithNothingToPlayOnGetsMainOnOutputsOneAndTwoWhenADeviceOpens)
{
    struct Case
    {
        const char* what;
        bool inputsOnlyDeviceOpen;   // else no device open, the engine's last count being no outputs
        bool userRoutesInBetween;
    };
    const Case cases[] {
        { "a device with inputs only is open", true, false },
        { "no device is open yet", false, false },
        { "the user routed before the device opened", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        unplugEverything();
        settle();
        settings->removeValue ("deviceRouting");   // the interface is new to the window each time
        settings->setValue ("routing.mode", "mixer");

        auto inputsOnly = device ("USB Microphone");
        inputsOnly.outputNames.clear();
        juce::BigInteger ins;
        ins.setRange (0, 8, true);
        ASSERT_EQ (testing_support::openTestDevice (engine->deviceManager, inputsOnly, ins, {}), juce::String());
        if (! c.inputsOnlyDeviceOpen)
            engine->deviceManager.closeAudioDevice();
        ASSERT_EQ (engine->numOutputs.load(), 0);

        auto& w = build();
        settle (700);
        w.applyRoutingModeQuietly();   // as at a first start or a new session
        ASSERT_EQ (engine->mainBus.input.load(), -2);
        ASSERT_EQ (engine->mainBus.outLeft.load(), -1) << "nothing to play on yet";
        if (c.userRoutesInBetween)
        {
            engine->mainBus.input = -1;   // the user switches Main off by hand
            w.routeNow (true);
        }

        open ("USB Audio CODEC");
        settle (700);
        ASSERT_EQ (current(), keyOf ("USB Audio CODEC"));
        if (c.userRoutesInBetween)
        {
            EXPECT_FALSE (engine->channels[0]->toMain.load()) << "the user's routing stands";
            EXPECT_EQ (engine->mainBus.input.load(), -1);
            continue;
        }
        EXPECT_EQ (engine->mainBus.input.load(), -2);
        EXPECT_EQ (engine->mainBus.outLeft.load(), 0);
        EXPECT_EQ (engine->mainBus.outRight.load(), 1);
        EXPECT_TRUE (engine->channels[0]->toMain.load());
        EXPECT_GT (outputPeak(), 0.0f) << "Main is heard";
    }
}


TEST_F (DeviceChanges, ASavedDeviceWaitingForItsServerIsToldAndTheWindowAgreesWithItselfOnceItOpens)
{
    struct Case
    {
        const char* what;
        bool serverThere;   // something listens on the server's socket
        const char* says;
        const char* advice;
    };
    const Case cases[] {
        { "no server running", false, "It isn't running.", "Start the " },
        { "a server that does not answer", true, "It is there but doesn't answer.", "Restart the " },
    };
    const juce::String kind (testing_support::TestAudioDeviceType::typeName);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        unplugEverything();
        settle();
        settings->removeValue ("deviceRouting");
        engine->channelCount = 0;   // as start-up prepares it: channels follow the inputs, and there are none yet
        engine->prepare (48000.0, 512, 0, 2);

        // As start-up leaves it: the saved device not open, the watch to open it once listed.
        platform::DeviceWatch watch (engine->deviceManager, steadyMachine (c.serverThere));
        juce::AudioDeviceManager::AudioDeviceSetup saved;
        saved.inputDeviceName = saved.outputDeviceName = "USB Audio CODEC";
        watch.openWhenListed (kind, saved);
        auto& w = openWatchedBy (watch);
        settle();
        tickTimes (10);

        // Told as a wait, with what to do, not as a missing device.
        EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::amber);
        EXPECT_EQ (w.getBanner().getTitle(), "Waiting for the " + kind + " server");
        const auto detail = w.getBanner().getDetail();
        EXPECT_TRUE (detail.startsWith (c.says)) << detail;
        EXPECT_TRUE (detail.contains ("Pondera opens USB Audio CODEC ")) << detail;
        EXPECT_TRUE (detail.contains ("nothing plays or records until then.")) << detail;
        EXPECT_TRUE (detail.contains (c.advice + kind + " server, or choose another interface in Audio settings.")) << detail;
        EXPECT_EQ (bannerButtons(), juce::StringArray ("Audio settings"));
        EXPECT_EQ (w.getTopBar().status.device, "Waiting for " + kind);
        const auto empty = w.background();
        EXPECT_FALSE (empty.hasStrips);
        EXPECT_EQ (empty.emptyTitle, "Waiting for the " + kind + " server") << "not \"No inputs yet\"";
        EXPECT_EQ (empty.emptyLine, "Your channels appear as soon as the " + kind + " server answers.");

        // The server answers: the device opens, the wait is over, and the
        // status line and the routing button name the same routing from the
        // first refresh of the status line on.
        type().addDevice (device ("USB Audio CODEC"));
        watch.poll();
        settle (700);
        ASSERT_EQ (current(), keyOf ("USB Audio CODEC"));
        EXPECT_EQ (w.getBanner().getTone(), RouteBanner::Tone::green);
        EXPECT_EQ (w.getBanner().getTitle(), "The " + kind + " server answered");
        EXPECT_EQ (w.getBanner().getDetail(), "Pondera opened USB Audio CODEC.");
        tickTimes (10);
        EXPECT_EQ (w.getTopBar().status.device, "USB Audio CODEC");
        EXPECT_TRUE (w.background().hasStrips);
        EXPECT_EQ (w.background().emptyTitle, "");
        const auto& status = w.getTopBar().status;
        const auto button = w.getModeButton().getButtonText();
        const auto buttonSays = button.startsWith ("Plug-ins on a desk") ? "1 to 1" : button.startsWith ("Mix in Pondera") ? "mixed" : "custom";
        const auto statusSays = status.oneToOne ? "1 to 1" : status.routing == "Mixed in Pondera" ? "mixed" : "custom";
        EXPECT_STREQ (buttonSays, statusSays) << status.routing << " / " << button;
        EXPECT_STRNE (statusSays, "custom") << "a routing of its own is applied once the device is there";

        controller.reset();   // before the watch it was hooked to
    }
}

} // namespace
