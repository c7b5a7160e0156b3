/*
 * Drives the welcome page without a real audio device or a person at the mouse. The tests set the
 * page's public fields and callbacks, call its handlers directly, and read back layout, hover,
 * alpha and pixel results. Time comes from a fake clock held by the fixture, so a test moves the
 * clock and then calls timerCallback to get a known frame. Audio tests open a test device, turn it
 * into a record with describeAudio and hand that to the page with showAudio. The last part checks
 * the painting: the backdrop's caches, partial repaints added up against one whole paint, and
 * sampled colours in a snapshot.
 */
#include "ui/WelcomeView.h"

#include "halvoui/Colours.h"
#include "halvoui/ReduceMotion.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/welcome/WelcomeAudio.h"

#include "tests/common/TestAudioDevice.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/RepaintLog.h"
#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using cindral::WelcomeView;

/** Sets HALVO_REDUCE_MOTION for one test and puts the test main's value back. */
struct MotionSetting
{
    explicit MotionSetting (const char* value)
    {
        // The variable is set first and the remembered answer dropped second. In the other order,
        // a read between the two calls could bring the old setting back.
        setenv ("HALVO_REDUCE_MOTION", value, 1);
        halvoui::detail::forgetReduceMotion();
    }
    ~MotionSetting()
    {
        // Writes a fixed "1" and does not restore a saved value, so this suits a test run whose
        // normal setting is reduced motion. Nesting two of these would lose the outer one's
        // setting.
        setenv ("HALVO_REDUCE_MOTION", "1", 1);
        halvoui::detail::forgetReduceMotion();
    }
};

// Builds a left-button event whose component and originator are both c, with p in c's coordinates.
// For a drag the press position lies 40 px to the left of p and the was-dragged flag is set;
// otherwise press and current position are equal. Handlers can then be called directly, with no
// window or real pointer.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> p, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
             dragged ? p.translated (-40.0f, 0.0f) : p, now, 1, dragged };
}

// Owns the page, its clock and a temporary folder. The page's clockMs lambda captures this fixture
// and reads clock at the moment of the call, so a change to clock is seen by the next tick. The
// clock is declared before the page and therefore outlives it.
class WelcomeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The theme is started before a test lays out or paints the page.
        cindral::theme::startUp();
        page.clockMs = [this] { return clock; };
        // Both start times are set to the fake clock's 1000 ms, because the page was constructed
        // before clockMs was replaced. Phase and intro times then count from a known zero.
        page.introStart = page.pulseStart = clock;
        folder = testing_support::makeTempFolder ("welcome");
    }
    void TearDown() override
    {
        // Tests that called show() leave the page on the desktop; its window is taken away here,
        // while the fixture is still whole.
        if (page.isOnDesktop())
            page.removeFromDesktop();
        folder.deleteRecursively();
    }

    /** A real session file in the temporary folder. */
    juce::File session (const juce::String& name)
    {
        auto file = folder.getChildFile (name + ".pondera");
        file.replaceWithText ("<PonderaSession/>");
        return file;
    }

    // triggerClick posts the click to the message queue and returns before it is handled. The
    // second message is queued behind it, so once done is true the button's callback has run and
    // the caller can check its effects. A failed wait ends this helper, not the calling test.
    static void click (juce::Button& button)
    {
        bool done = false;
        button.triggerClick();
        juce::MessageManager::callAsync ([&done] { done = true; });
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return done; }, 2000));
    }

    /** Puts the page on screen, as the main window would show it. */
    void show (int w = 1200, int h = 800)
    {
        // The size is set before the page becomes visible, so the layout exists when showing
        // starts the intro and, if motion is allowed, the timer.
        page.setBounds (0, 0, w, h);
        page.addToDesktop (0);
        page.setVisible (true);
    }

    // Fake time in milliseconds. It moves when a test changes it, so a tick without a change sees
    // no time pass.
    double clock = 1000.0;
    WelcomeView page;
    juce::File folder;
};

TEST_F (WelcomeFixture, RecentRowNeedsRoomAndSessions)
{
    // The row needs a height of at least 720 and one recent file: 719 with two files hides it, 720
    // with two shows it, and 900 with none hides it. Showing it makes the content 136 px taller,
    // from 428 to 564. Six recent files still give four tiles.
    struct Case { int h; int recent; bool shown; float height; };
    const Case cases[] { { 719, 2, false, 428.0f }, { 720, 2, true, 564.0f }, { 900, 0, false, 428.0f }, { 900, 6, true, 564.0f } };
    for (const auto& c : cases)
    {
        page.recent.clear();
        for (int i = 0; i < c.recent; ++i)
            page.recent.add (folder.getChildFile ("s" + juce::String (i) + ".pondera").getFullPathName());
        page.setBounds (0, 0, 1200, c.h);
        // Called by hand because setBounds skips resized() when the size stays the same. The last
        // two cases are both 1200 by 900 and differ just in the recent list, so without this call
        // the fourth would see the third's layout.
        page.resized();
        EXPECT_EQ (page.showRecent, c.shown) << c.h;
        EXPECT_EQ (page.contentArea.getHeight(), c.height) << c.h;
        EXPECT_EQ (page.tiles.size(), c.shown ? juce::jmin (4, c.recent) : 0) << c.h;
    }
}

TEST_F (WelcomeFixture, LayoutOfTheCardsAndTheirChildren)
{
    // With no recent files the content is 428 high. It is centred across, (1440 - 860) / 2 = 290,
    // and down between the margins, 72 + (900 - 96 - 428) / 2 = 260. The cards share 860 less a 14
    // px gap, 846, in the ratio 1.25 to 1: 470 and 376. The second card starts at 290 + 470 + 14 =
    // 774.
    page.setBounds (0, 0, 1440, 900);
    EXPECT_EQ (page.contentArea, juce::Rectangle<float> (290, 72 + (900 - 96 - 428) / 2.0f, 860, 428));
    const float T = page.top + 128;
    EXPECT_EQ (page.audioCard, juce::Rectangle<float> (290, T, 470, 300)) << "round (846 * 1.25 / 2.25)";
    EXPECT_EQ (page.sessionCard, juce::Rectangle<float> (774, T, 376, 300));
    EXPECT_EQ (page.learnArea, juce::Rectangle<float> (1332, 22, 76, 32));
    // Cards have 18 px of padding at each side: 774 + 18 = 792, and 376 - 36 = 340. The audio
    // card's inner width is 470 - 36 = 434 by the same rule, the figure used in the checks below.
    EXPECT_EQ (page.continuePill.getBounds(), juce::Rectangle<int> (792, juce::roundToInt (T + 186), 340, 50));
    // The bottom row is filled from the right; the latency line has what is left.
    EXPECT_EQ (page.moreSettingsPill.getRight(), 290 + 18 + 434);
    EXPECT_EQ (page.inputsOutputsPill.getRight(), 290 + 18 + 434 - 126 - 8);
    // Working leftwards from the inner width of 434, the pills take 126 and 138 with 8 between
    // them, which leaves 162 for the latency line. A wider pill caption therefore shortens this
    // line.
    EXPECT_FLOAT_EQ (page.latencyArea.getWidth(), 434 - 126 - 8 - 138);
    EXPECT_EQ (page.deviceBox.getWidth(), juce::roundToInt ((434 - 20) / 2.0f));

    // A window narrower than the cards: nothing gets a negative size.
    page.setBounds (0, 0, 120, 400);
    for (auto* c : page.getChildren())
        EXPECT_GE (c->getWidth(), 0);
    EXPECT_GE (page.latencyArea.getWidth(), 0.0f);
}

TEST_F (WelcomeFixture, TheLatencyLineFitsBesideItsPillsAtEveryWindowSize)
{
    // One audio condition of the page. The label goes into failure messages; the rest is copied
    // into an Audio record. The states vary the figure's length and the problem text, since both
    // change how much room the line needs.
    struct State { const char* what; double ms; const char* problem; const char* current; };
    const State states[] {
        { "great", 2.7, "", "ALSA|Stage box" },
        { "fine", 5.3, "", "ALSA|Stage box" },
        { "too slow", 16.0, "", "ALSA|Stage box" },
        { "too slow, three figures", 106.7, "", "ALSA|Stage box" },
        { "no figure", 0.0, "", "ALSA|Stage box" },
        { "not running", 0.0, "the device isn't running", "ALSA|Stage box" },
        { "no inputs", 0.0, "the device has no inputs", "ALSA|Stage box" },
        { "none found", 0.0, "no audio device found", "" },
        { "none chosen", 0.0, "", "" },
    };
    // The main window's smallest and first sizes.
    for (const auto size : { juce::Point<int> (1000, 720), juce::Point<int> (1440, 900) })
    {
        page.setBounds (0, 0, size.x, size.y);
        const auto area = page.latencyArea;
        // Fatal, because measuring the text means nothing if its area already runs under the pill
        // to its right.
        ASSERT_LE (area.getRight(), (float) page.inputsOutputsPill.getX());
        for (const auto& s : states)
        {
            WelcomeView::Audio audio;
            audio.latencyMs = s.ms;
            audio.problem = s.problem;
            audio.current = s.current;
            juce::TextLayout layout;
            // The width is passed twice: latencyLine receives it when making the text, and the
            // layout wraps at it. Height is then checked for too many lines, and line ends for a
            // word too long to wrap, which would stick out sideways without adding height.
            layout.createLayout (WelcomeView::latencyLine (audio, area.getWidth()), area.getWidth());
            EXPECT_LE (layout.getHeight(), area.getHeight()) << s.what;
            for (int i = 0; i < layout.getNumLines(); ++i)
                EXPECT_LE (layout.getLine (i).getLineBoundsX().getEnd(), area.getWidth()) << s.what << " line " << i;
        }
    }

    // For a person to look at: the card of a slow interface.
    page.audio.current = "ALSA|Stage box";
    page.audio.latencyMs = 16.0;
    cindral::CindralLookAndFeel lookAndFeel;
    ui_test::keepShot (ui_test::snapshot (page, lookAndFeel, 1440, 900), "welcome-page-slow.png");
}

TEST_F (WelcomeFixture, EscapeContinuesOnlyWithoutModifiers)
{
    int continued = 0;
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    // Escape is consumed before a callback is set, so the key does not travel on to a parent
    // component and the empty std::function is not called.
    EXPECT_TRUE (page.keyPressed (K (K::escapeKey))) << "consumed even with no callback set";
    page.onContinue = [&] { ++continued; };
    EXPECT_TRUE (page.keyPressed (K (K::escapeKey)));
    EXPECT_EQ (continued, 1);
    // With a modifier the key is reported as unused, leaving such shortcuts to other handlers. On
    // Linux JUCE's command modifier is the same bit as Ctrl, so those two rounds test the same
    // combination there.
    for (int mods : { M::shiftModifier, M::ctrlModifier, M::altModifier, M::commandModifier })
    {
        EXPECT_FALSE (page.keyPressed (K (K::escapeKey, M (mods), 0))) << mods;
        EXPECT_EQ (continued, 1) << mods;
    }
    EXPECT_FALSE (page.keyPressed (K (K::returnKey)));
}

TEST_F (WelcomeFixture, PillsReportTheirActionsAndTheChosenUsagePillIsQuiet)
{
    page.setBounds (0, 0, 1200, 800);
    juce::StringArray calls;
    page.onContinue = [&] { calls.add ("continue"); };
    page.onNewSession = [&] { calls.add ("new"); };
    page.onOpenSession = [&] { calls.add ("open"); };
    page.onVolunteer = [&] { calls.add ("volunteer"); };
    page.onInputsOutputs = [&] { calls.add ("io"); };
    page.onMoreSettings = [&] { calls.add ("more"); };
    page.onUsage = [&] (bool desk) { calls.add (desk ? "desk" : "mix"); };

    // Eight pills are clicked but seven calls are expected. The desk pill is already on, so its
    // click reports nothing, while the mix pill reports desk = false. Because click() waits for
    // the callback, the order of the joined text is the order of the clicks.
    for (auto* pill : { &page.continuePill, &page.newSessionPill, &page.openPill, &page.volunteerPill,
                        &page.inputsOutputsPill, &page.moreSettingsPill, &page.deskPill, &page.mixPill })
        click (*pill);
    EXPECT_EQ (calls.joinIntoString (","), "continue,new,open,volunteer,io,more,mix") << "the desk pill is on: no call";
    // Clicking mix has reported the wish, yet desk stays on: the owner must apply the choice and
    // set the flags itself. A page that flipped them would show a change the owner might not have
    // made.
    EXPECT_TRUE (page.deskPill.on) << "the page leaves the flags to its owner";
    EXPECT_FALSE (page.mixPill.on);

    // Calling an empty std::function throws, so these clicks show that the page tests its
    // callbacks first. The mix pill matters here because it is off by default and its click would
    // otherwise report.
    WelcomeView bare; // empty callbacks are not called
    click (bare.continuePill);
    click (bare.mixPill);
}

namespace
{
    /** What the main window would hand over for `devices`: every input
        device, and the open device's active channels. */
    cindral::welcome::AudioFacts factsOf (juce::AudioDeviceManager& devices)
    {
        // Keys have the form "type|device", the same form as the record's current device, so the
        // two can be compared as strings. The channel counts are of active channels, not those the
        // device offers, and stay at the struct's defaults when no device is open. A fixed engine
        // rate of 48000 lets a test change it on its own.
        cindral::welcome::AudioFacts facts;
        for (auto* type : devices.getAvailableDeviceTypes())
            for (const auto& name : type->getDeviceNames (true))
                facts.keys.add (type->getTypeName() + "|" + name);
        if (auto* device = devices.getCurrentAudioDevice())
        {
            facts.inputs = device->getActiveInputChannels().countNumberOfSetBits();
            facts.outputs = device->getActiveOutputChannels().countNumberOfSetBits();
        }
        facts.engineRate = 48000.0;
        return facts;
    }
} // namespace

TEST_F (WelcomeFixture, BoxesAreSilentWhileUpdatingAndIgnoreTheOpenDevice)
{
    juce::AudioDeviceManager devices;
    testing_support::TestDeviceDescription a { "Stage box", testing_support::numberedNames ("In", 8),
                                               testing_support::numberedNames ("Out", 8), 48000.0, 128 };
    // A second device is registered but not opened. With exactly two items in the box, 1 - open
    // below is the index of the other device whichever order they are listed in.
    auto b = a;
    b.name = "Laptop";
    testing_support::testDeviceTypeOf (devices).addDevice (b);
    ASSERT_EQ (testing_support::openTestDevice (devices, a, 0xff, 0xff), "");

    juce::StringArray calls;
    page.onDevice = [&] (const juce::String& key) { calls.add ("device " + key); };
    page.onSampleRate = [&] (double rate) { calls.add ("rate " + juce::String (rate)); };
    page.onBufferSize = [&] (int size) { calls.add ("buffer " + juce::String (size)); };

    // Filling the boxes must not look like a user's choice, or showing the current settings would
    // ask the owner to apply them again. The flag is checked afterwards because one left set would
    // silence real choices.
    const auto audio = cindral::welcome::describeAudio (devices, factsOf (devices));
    cindral::welcome::showAudio (page, audio);
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (";");
    EXPECT_FALSE (page.updatingAudio);
    ASSERT_EQ (page.deviceBox.getNumItems(), 2);
    const int open = audio.keys.indexOf (audio.current);
    EXPECT_EQ (page.deviceBox.getSelectedItemIndex(), open);
    EXPECT_EQ (page.rateBox.getText(), "48 kHz");
    EXPECT_EQ (page.bufferBox.getText(), "128");

    // Choosing the other device reports its key. Going back to the open one reports nothing, since
    // the page compares with audio.current, which still names the open device because no new
    // record has been shown. The rate box adds no call either.
    page.deviceBox.setSelectedItemIndex (1 - open, juce::sendNotificationSync);
    page.deviceBox.setSelectedItemIndex (open, juce::sendNotificationSync);
    page.rateBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (calls.joinIntoString (";"), "device " + audio.keys[1 - open]) << "the open device is no new choice";

    page.updatingAudio = true;
    page.deviceBox.setSelectedItemIndex (1 - open, juce::sendNotificationSync);
    // Selecting -1 first clears the box, so that choosing index 0 is a real change. JUCE sends no
    // notification when the selected item stays the same, and the check would then pass without
    // reaching the page's handler.
    page.bufferBox.setSelectedItemIndex (-1, juce::sendNotificationSync);
    page.bufferBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (calls.size(), 1);
    page.updatingAudio = false;

    // An item without an entry in the record calls nothing.
    page.audio.buffers.clear();
    page.bufferBox.setSelectedItemIndex (-1, juce::sendNotificationSync);
    page.bufferBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (calls.size(), 1);
}

TEST_F (WelcomeFixture, AudioRecordFromTheTestDevice)
{
    juce::AudioDeviceManager devices;
    testing_support::testDeviceTypeOf (devices); // no device yet; and no scan of the machine's own types
    EXPECT_EQ (cindral::welcome::describeAudio (devices, factsOf (devices)).problem, "no audio device found");
    cindral::welcome::AudioFacts someKeys;
    // A problem is reported when the list of devices is empty, not when none is open. With a key
    // to choose from, the problem text stays empty.
    someKeys.keys = { "ALSA|Somewhere" };
    EXPECT_EQ (cindral::welcome::describeAudio (devices, someKeys).problem, "") << "devices to choose from, none open";

    testing_support::TestDeviceDescription d { "Stage box", testing_support::numberedNames ("In", 4),
                                               testing_support::numberedNames ("Out", 2), 48000.0, 64 };
    // The masks switch on channels bit by bit: 0xf is four inputs and 0x3 two outputs, the counts
    // expected in the records below.
    ASSERT_EQ (testing_support::openTestDevice (devices, d, 0xf, 0x3), "");
    // The latency is the compensation plus the device's own, at the mix's rate.
    struct Case { int compensation; double engineRate; double ms; };
    // Samples are divided by the engine rate: 192 / 48000 and 384 / 96000 are both 4 ms, although
    // the device runs at 48000 throughout. No compensation gives 0, so the test device adds
    // nothing of its own here. An engine rate of 0 must give 0 and not a division by zero.
    for (const auto& c : { Case { 0, 48000.0, 0.0 }, Case { 192, 48000.0, 4.0 }, Case { 384, 96000.0, 4.0 }, Case { 384, 0.0, 0.0 } })
    {
        auto facts = factsOf (devices);
        facts.compensationSamples = c.compensation;
        facts.engineRate = c.engineRate;
        const auto audio = cindral::welcome::describeAudio (devices, facts);
        EXPECT_DOUBLE_EQ (audio.latencyMs, c.ms);
        EXPECT_EQ (audio.problem, "");
        EXPECT_EQ (audio.current, juce::String (testing_support::TestAudioDeviceType::typeName) + "|Stage box");
        EXPECT_EQ (audio.inputs, 4);
        EXPECT_EQ (audio.outputs, 2);
    }

    // Opened again with an empty input mask. The device still offers four inputs, so the problem
    // depends on the active ones.
    ASSERT_EQ (testing_support::openTestDevice (devices, d, 0, 0x3), "");
    EXPECT_EQ (cindral::welcome::describeAudio (devices, factsOf (devices)).problem, "the device has no inputs");
    // The device was opened without inputs and is now stopped too, so two problems apply. The one
    // about not running comes first.
    devices.getCurrentAudioDevice()->stop();
    EXPECT_EQ (cindral::welcome::describeAudio (devices, factsOf (devices)).problem, "the device isn't running");
}

TEST_F (WelcomeFixture, ATileOpensOnAClickButNotOnADrag)
{
    // The tiles follow the order of this list, so tile 1 is the second file added. The list is
    // filled before setBounds, which builds the tiles.
    page.recent.add (session ("Sunday").getFullPathName());
    page.recent.add (session ("Wedding").getFullPathName());
    page.setBounds (0, 0, 1200, 800);
    ASSERT_EQ (page.tiles.size(), 2);

    juce::Array<juce::File> opened;
    page.onOpenRecent = [&] (const juce::File& f) { opened.add (f); };
    const auto centre = page.tiles[1].getCentre();
    // The release lands on the tile's centre both times; the drag flag alone decides. Without that
    // rule, a drag ending over a tile would open a session by accident.
    page.mouseUp (mouseOn (page, centre, true));
    EXPECT_TRUE (opened.isEmpty());
    page.mouseUp (mouseOn (page, centre, false));
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0].getFileName(), "Wedding.pondera");

    // Hovering lifts the tile at once while no timer runs, and names the file.
    page.mouseMove (mouseOn (page, centre, false));
    EXPECT_EQ (page.hover, "tile1");
    EXPECT_EQ (page.lift[1], 6.0f);
    EXPECT_EQ (page.lift[0], 0.0f);
    EXPECT_EQ (page.getTooltip(), "Open " + page.recent[1]);
    page.mouseExit (mouseOn (page, centre, false));
    EXPECT_EQ (page.lift[1], 0.0f);

    int learn = 0, name = 0;
    page.onLearn = [&] { ++learn; };
    page.onChangeName = [&] { ++name; };
    page.mouseUp (mouseOn (page, page.learnArea.getCentre(), false));
    page.mouseUp (mouseOn (page, page.nameArea.getCentre(), false));
    EXPECT_EQ (learn, 1);
    EXPECT_EQ (name, 1);
    page.mouseMove (mouseOn (page, page.nameArea.getCentre(), false));
    EXPECT_EQ (page.getTooltip(), "Click to change the name the welcome page greets you by");
}

TEST_F (WelcomeFixture, IdlePageStopsAnimatingAfterNinetySecondsAndWakesOnMovement)
{
    MotionSetting motion ("0");
    show();
    // Fatal, because the ticks below are called by hand and say nothing about a page that did not
    // start its timer.
    ASSERT_TRUE (page.isTimerRunning());

    clock += 500;
    page.timerCallback();
    // Phase is the clock's distance from pulseStart in seconds: (1500 - 1000) / 1000 = 0.5.
    EXPECT_FLOAT_EQ (page.phase, 0.5f);
    EXPECT_LT (page.continuePill.getAlpha(), 1.0f) << "still in the intro";

    // The page was shown at 1000 ms with no movement since, so this is exactly 90 s of rest. The
    // limit must be passed, not just reached: this tick still moves the phase, and the one 1 ms
    // later does not.
    clock = 1000 + 90000;
    page.timerCallback();
    EXPECT_FLOAT_EQ (page.phase, 90.0f) << "exactly 90 s is not yet idle";
    EXPECT_EQ (page.continuePill.getAlpha(), 1.0f);

    clock = 1000 + 90001;
    page.timerCallback();
    EXPECT_FLOAT_EQ (page.phase, 90.0f) << "idle: the tick changes nothing";
    // The timer keeps running while idle, so the next tick after a movement picks the animation up
    // again without a restart.
    EXPECT_TRUE (page.isTimerRunning());

    // Movement over a child counts as activity.
    page.mouseMove (mouseOn (page.openPill, { 5, 5 }, false));
    clock += 50;
    page.timerCallback();
    // Phase follows the clock and does not count ticks: 91001 + 50 - 1000 = 90051 ms. After idling
    // it jumps to the present time instead of going on from 90.0.
    EXPECT_FLOAT_EQ (page.phase, 90.051f);

    page.setVisible (false);
    EXPECT_FALSE (page.isTimerRunning());
    clock += 1000;
    page.setVisible (true);
    EXPECT_EQ (page.introStart, clock) << "showing again replays the intro";
    // Showing the page sets the new start time, but the alphas change with the next tick. The
    // pills therefore keep their old value of 1 until timerCallback runs, and then drop to 0 for
    // their delay.
    EXPECT_EQ (page.continuePill.getAlpha(), 1.0f);
    page.timerCallback();
    EXPECT_EQ (page.continuePill.getAlpha(), 0.0f) << "the pills wait 0.3 s";
}

TEST_F (WelcomeFixture, ReduceMotionRunsNoTimerAndShowsEverythingAtOnce)
{
    MotionSetting motion ("1");
    show();
    EXPECT_FALSE (page.isTimerRunning());
    // With no timer nothing would finish a half-done intro, so the children must be opaque and
    // untransformed as soon as the page is shown.
    for (auto* c : page.getChildren())
    {
        EXPECT_EQ (c->getAlpha(), 1.0f);
        EXPECT_TRUE (c->getTransform().isIdentity());
    }
    EXPECT_EQ (page.introValue (0.2), 1.0f);
    EXPECT_EQ (page.continuePill.glow, 0.0f) << "the resting halo";

    // The backdrop is drawn at 4 s however the phase moves.
    juce::Image image (juce::Image::ARGB, 1200, 800, true);
    juce::Graphics g (image);
    // Painted twice with different phases into the same image. A single composite render shows
    // that the changed phase did not reach the backdrop.
    page.paintEntireComponent (g, true);
    page.phase = 17.0f;
    page.paintEntireComponent (g, true);
    EXPECT_EQ (page.backdrop.compositeRenders(), 1);
}

TEST (WelcomeBackdrop, CachesImagesBySizeAndTheCompositeByPhase)
{
    cindral::welcome::Backdrop backdrop;
    juce::Image image (juce::Image::ARGB, 640, 480, true);
    {
        juce::Graphics g (image);
        backdrop.paint (g, 640, 480, 4.0f);
        backdrop.paint (g, 640, 480, 4.0f);
        // The step of 0.00005 s is under the cache's tolerance, so three paints cost one build and
        // one render.
        backdrop.paint (g, 640, 480, 4.00005f);
    }
    EXPECT_EQ (backdrop.imageBuilds(), 1);
    EXPECT_EQ (backdrop.compositeRenders(), 1) << "a move of 0.0001 s or less keeps the composite";
    {
        juce::Graphics g (image);
        // The new phase renders a second time from the same images. Width 641 rounds up to a half
        // size of 321, where 640 gave 320, so images are rebuilt and rendered a third time. Width
        // 642 also halves to 321 at the same phase and reuses both.
        backdrop.paint (g, 640, 480, 4.05f);
        backdrop.paint (g, 641, 480, 4.05f);
        backdrop.paint (g, 642, 480, 4.05f);
    }
    EXPECT_EQ (backdrop.imageBuilds(), 2) << "641 and 642 share the half-size image";
    EXPECT_EQ (backdrop.compositeRenders(), 3) << "new images always render";

    // Dark everywhere: the top corner is near obsidian and nothing is left transparent.
    const auto corner = image.getPixelAt (2, 2);
    EXPECT_EQ (corner.getAlpha(), 255);
    EXPECT_LT (ui_test::distance (corner, halvoui::colours::obsidian), 40);
}

TEST_F (WelcomeFixture, FramesThatRepaintOnlyWhatMovedAddUpToTheWholePage)
{
    MotionSetting motion ("0");
    page.greetName = "Maria";
    page.hasLast = true;
    page.lastName = "Sunday service";
    page.versionText = "0.31.0";
    page.audio.current = "ALSA|Stage box";
    page.audio.latencyMs = 3.2;
    page.recent.add (session ("Sunday service").getFullPathName());
    page.recent.add (session ("Youth night").getFullPathName());
    for (int i = 0; i < 8; ++i)
        page.levels.add (0.05f * (float) i);
    show (1440, 900);
    // Installed after the page has its size. From here on the log gathers the areas the page
    // invalidates, and paintInto draws them onto screen, which keeps what earlier frames left
    // there as a real window would.
    auto& log = ui_test::RepaintLog::installOn (page);
    juce::Image screen (juce::Image::RGB, 1440, 900, false);

    // The intro and the first tick after it paint everything.
    clock += 2000.0;
    page.lastMove = clock;
    page.timerCallback();
    EXPECT_EQ (log.pixels(), 1440.0 * 900.0);
    log.paintInto (screen);

    // Seven seconds of ticks: a whole glow period, embers rising and
    // wrapping round, the status pulse and a tile lifting under the pointer.
    double most = 0;
    // 140 ticks of 50 ms make 7 s. The pointer arrives at tick 60, which leaves 80 ticks, or 4 s,
    // for the tile to rise. The limit below applies to the largest single tick: 0.2 * 1440 * 900 =
    // 259,200 pixels.
    for (int i = 0; i < 140; ++i)
    {
        clock += 50.0;
        page.lastMove = clock;
        if (i == 60)
            page.hover = "tile1";
        page.timerCallback();
        most = juce::jmax (most, log.pixels());
        log.paintInto (screen);
    }
    EXPECT_LT (most, 0.2 * 1440 * 900) << "a tick repaints a small part of the page";

    // A page painted whole at this moment, from fresh caches, looks the same.
    WelcomeView fresh;
    // State that affects the picture is copied, so a difference must come from the partial
    // repaints and not from the data. A new field that changes the painting has to be copied here
    // too. The copied clock function reads the same fixture clock.
    fresh.clockMs = page.clockMs;
    fresh.wallClock = page.wallClock;
    fresh.greetName = page.greetName;
    fresh.hasLast = true;
    fresh.lastName = page.lastName;
    fresh.versionText = page.versionText;
    fresh.audio = page.audio;
    fresh.recent = page.recent;
    fresh.levels = page.levels;
    fresh.introStart = page.introStart;
    fresh.pulseStart = page.pulseStart;
    fresh.phase = page.phase;
    fresh.hover = page.hover;
    fresh.lift = page.lift;
    fresh.continuePill.glow = page.continuePill.glow;
    // Sized after the recent files are copied, so the layout includes the tiles. This page is not
    // shown, which keeps its own timer and intro from altering the copied values.
    fresh.setBounds (0, 0, 1440, 900);
    juce::Image whole (juce::Image::RGB, 1440, 900, false);
    {
        juce::Graphics g (whole);
        fresh.paintEntireComponent (g, true);
    }
    // The renderer leaves the last column of a clipped fill a level short,
    // so the edges of repainted spots may differ by a level or two; a light
    // or glow left behind would differ by far more, and in many pixels.
    int differ = 0, worst = 0;
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1440; ++x)
        {
            const auto p = screen.getPixelAt (x, y), q = whole.getPixelAt (x, y);
            // A pixel's difference is the largest of its three channel differences. It may be 2 at
            // worst, and fewer than 1296 pixels may differ at all, so neither one strong spot nor
            // a wide faint one passes.
            const int d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()));
            differ += d > 0 ? 1 : 0;
            worst = juce::jmax (worst, d);
        }
    EXPECT_LE (worst, 2);
    EXPECT_LT (differ, 1440 * 900 / 1000);
    ui_test::keepShot (screen, "welcome-frames.png");
    // The page owns its cached image and this deletes it, so uses of log belong above this line.
    page.setCachedComponentImage (nullptr);
}

TEST_F (WelcomeFixture, OffscreenShotOfThePage)
{
    page.greetName = "Maria";
    page.hasLast = true;
    page.lastName = "Sunday service";
    page.lastScene = "Sermon";
    page.lastChannels = 24;
    page.lastScenes = 6;
    page.versionText = "0.31.0";
    page.recent.add (session ("Sunday service").getFullPathName());
    page.recent.add (session ("Youth night").getFullPathName());
    page.recent.add (session ("Wedding rehearsal").getFullPathName());
    WelcomeView::Audio audio;
    audio.keys.add ("ALSA|Stage box");
    audio.labels.add ("Stage box");
    audio.current = "ALSA|Stage box";
    audio.rates = { 44100.0, 48000.0 };
    audio.rate = 48000.0;
    audio.buffers = { 64, 128 };
    audio.buffer = 64;
    audio.inputs = 8;
    audio.latencyMs = 5.3;
    // showAudio fills the combo boxes as well as the record; setting page.audio alone would leave
    // the boxes empty in the picture.
    cindral::welcome::showAudio (page, audio);
    for (int i = 0; i < 8; ++i)
    {
        // Five channels have a rising level, the sixth is at zero but sounded 100 ms ago, and the
        // last two are at zero with no recent sound. One picture thus covers three kinds of meter.
        page.levels.add (i < 5 ? 0.05f * (float) (i + 1) : 0.0f);
        page.lastSound.add (i < 6 ? clock - 100.0 : 0.0);
    }
    cindral::CindralLookAndFeel lookAndFeel;
    // The snapshot gives the page its size, so the card and meter rectangles used below are read
    // after it.
    const auto image = ui_test::snapshot (page, lookAndFeel, 1440, 900);
    ui_test::keepShot (image, "welcome-page.png");

    // The latency of 5.3 ms paints the audio card's border in amber.
    const auto border = image.getPixelAt (juce::roundToInt (page.audioCard.getX()) , juce::roundToInt (page.audioCard.getCentreY()));
    // The border colour is partly transparent, so the expected pixel is that colour laid over the
    // dark background. The distance allows for the backdrop's glow and for smoothed edges.
    const auto amber = juce::Colour (0xff0e0d0c).overlaidWith (halvoui::colours::warn.withAlpha ((juce::uint8) 0xcc));
    EXPECT_LT (ui_test::distance (border, amber), 24) << border.toString();
    // Inside the card, between the title row and the boxes: the card's own colour.
    const auto inside = image.getPixelAt (juce::roundToInt (page.audioCard.getX() + 24), juce::roundToInt (page.audioCard.getY() + 50));
    EXPECT_LT (ui_test::distance (inside, halvoui::colours::bg1), 6) << inside.toString();
    // The first meter bar shows a halvo level bar at its foot.
    const auto bar = image.getPixelAt (juce::roundToInt (page.meterArea.getX() + 130), juce::roundToInt (page.meterArea.getBottom() - 1));
    EXPECT_LT (ui_test::distance (bar, halvoui::colours::halvo), 40) << bar.toString();
}
} // namespace
