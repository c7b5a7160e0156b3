// Audio interfaces plugged in and out while the window runs, through the
// test device type: the window switches to a newly plugged desk, offers the
// switch when a desk is already in use, and waits for a lost one.

#include "tests/common/TestAudioDevice.h"
#include "tests/ui/main/ControllerFixture.h"

using namespace cindral;
using testing_support::TestDeviceDescription;

namespace
{
class DeviceChanges : public main_test::ControllerFixture
{
protected:
    static TestDeviceDescription device (const juce::String& name)
    {
        TestDeviceDescription d;
        d.name = name;
        d.inputNames = testing_support::numberedNames ("In", 8);
        d.outputNames = testing_support::numberedNames ("Out", 8);
        return d;
    }

    static juce::String keyOf (const juce::String& name)
    {
        return juce::String (testing_support::TestAudioDeviceType::typeName) + "|" + name;
    }

    void open (const juce::String& name)
    {
        juce::BigInteger all;
        all.setRange (0, 8, true);
        ASSERT_EQ (testing_support::openTestDevice (engine->deviceManager, device (name), all, all), juce::String());
    }

    /** Lets the device manager's change message (and what it schedules) arrive. */
    static void settle (int ms = 100)
    {
        testing_support::pumpMessagesUntil ([] { return false; }, ms);
    }

    juce::String current() const { return controller->keyOfCurrentDevice(); }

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
        controller.reset();
        engine->deviceManager.closeAudioDevice();
        for (const auto& name : type().getDeviceNames (false))
            type().removeDevice (name);
        settle();
        settings->setValue ("autoSwitchToDesk", c.autoSwitch);
        open (c.inUse);
        build();
        ASSERT_EQ (current(), keyOf (c.inUse));

        type().addDevice (device (c.plugged));
        settle (600);

        EXPECT_TRUE (controller->deviceKeys.contains (keyOf (c.plugged)));
        EXPECT_EQ (current(), keyOf (c.switches ? c.plugged : c.inUse));
        EXPECT_EQ (controller->banner.isVisible(), c.offers);
        if (c.offers)
        {
            ASSERT_EQ (controller->banner.getNumActionButtons(), 1);
            EXPECT_EQ (controller->banner.getActionButton (0)->getButtonText(), "Switch to it");
            controller->banner.getActionButton (0)->triggerClick();
            settle (600);
            EXPECT_EQ (current(), keyOf (c.plugged)) << "the offer's button switches";
        }
    }
}

TEST_F (DeviceChanges, ALostDeskHoldsTheOutputsAndIsTakenBackWhenItReturns)
{
    open ("USB Audio CODEC");
    open ("WING");
    auto& w = build();
    ASSERT_EQ (current(), keyOf ("WING"));

    type().removeDevice ("WING");
    settle (700);   // the follow-up runs 400 ms after the change
    EXPECT_NE (current(), keyOf ("WING"));
    EXPECT_TRUE (engine->outputsHeld.load()) << "nothing plays on the stand-in device";
    EXPECT_EQ (w.awaitedDesk, keyOf ("WING"));

    type().addDevice (device ("WING"));
    settle (700);
    EXPECT_EQ (current(), keyOf ("WING")) << "switched back at once";
    EXPECT_FALSE (engine->outputsHeld.load());
    EXPECT_TRUE (w.awaitedDesk.isEmpty());
}
} // namespace

namespace
{
class EngineChanges : public main_test::ControllerFixture {};

TEST_F (EngineChanges, AnEditRefreshesTheStripsInPlaceUnlessTheLayoutChanged)
{
    auto& w = build();
    auto* first = w.strips[0];

    engine->channels[0]->name = "Kick";
    w.changeListenerCallback (engine.get());
    EXPECT_EQ (w.strips[0], first) << "a rename keeps the strips";
    EXPECT_EQ (w.strips[0]->nameLabel.getText(), "Kick") << "and shows the new name at once";

    juce::String error;
    ASSERT_TRUE (engine->setChannelStereo (0, true, error)) << error;
    w.changeListenerCallback (engine.get());
    EXPECT_EQ (w.strips.size(), 7) << "a new pair rebuilds them";
    EXPECT_EQ (w.layoutPairs, "-a------");
}
} // namespace
