/*
 * Checks the small mixer widgets and text helpers one by one, without an audio device. The level
 * parser, fader law and output names are tested as values going in and values or text coming out.
 * The meter tests push linear peaks and call step with chosen times, so falling and holding can be
 * worked out exactly. The last tests send a wheel event and hit tests straight to the components
 * to see which of them takes the input.
 */
#include "ui/Widgets.h"

#include "engine/AudioEngine.h"
#include "halvoui/HelpCards.h"
#include "halvoui/ReduceMotion.h"
#include "ui/Theme.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cindral::MeterBar;

TEST (ParseDb, TypedLevels)
{
    // The typographic minus, U+2212, has to be read like the keyboard's hyphen, since the
    // interface itself writes levels with it.
    const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    struct Case { juce::String text; bool ok; float value; };
    // A comma works as the decimal point, and "off", "inf" or a lone minus mean the bottom of the
    // scale, -60. Blank text, a unit without a number and unknown trailing words are refused. The
    // value 12 is above the fader's maximum of 10 and still comes back as 12, so limiting is left
    // to the caller.
    const Case cases[] {
        { "-6", true, -6.0f }, { minus + "6 dB", true, -6.0f }, { "+3,5", true, 3.5f }, { "-INF", true, -60.0f },
        { "inf", true, -60.0f }, { "off", true, -60.0f }, { "-", true, -60.0f }, { " 12dB ", true, 12.0f },
        { "", false, 99.0f }, { "   ", false, 99.0f }, { "abc", false, 99.0f }, { "db", false, 99.0f },
        { "-6 volts", false, 99.0f }, { "0", true, 0.0f },
    };
    for (const auto& c : cases)
    {
        // The output starts at 99, a value no accepted case gives. Finding it unchanged shows that
        // a refused text leaves the caller's variable alone.
        float out = 99.0f;
        EXPECT_EQ (cindral::parseDb (c.text, out), c.ok) << c.text;
        EXPECT_FLOAT_EQ (out, c.value) << c.text;
    }
}

TEST (FaderLaw, SnapsRangesAndResets)
{
    cindral::LiveSlider fader;
    cindral::setUpFader (fader);
    EXPECT_DOUBLE_EQ (fader.getMinimum(), -60.0);
    EXPECT_DOUBLE_EQ (fader.getMaximum(), 10.0);
    // 0 dB sits at 78% of the travel, leaving the top 22% for the range up to +10.
    EXPECT_NEAR (fader.proportionOfLengthToValue (0.78), 0.0, 1e-9);

    // The law comes from the theme: every proportion maps through it.
    for (double p : { 0.0, 0.1, 0.18, 0.5, 0.9, 1.0 })
    {
        EXPECT_NEAR (fader.proportionOfLengthToValue (p), cindral::theme::faderDb (p), 1e-9) << p;
        // Spreads the test levels evenly over the 70 dB range, for example p = 0.5 gives -25 dB.
        // The way back from level to position is thus tried at points other than those used for
        // the way there.
        const double db = -60.0 + 70.0 * p;
        EXPECT_NEAR (fader.valueToProportionOfLength (db), cindral::theme::faderPos (db), 1e-9) << p;
    }

    struct Case { double in, out; };
    // Values snap to 0.1 dB, and a half step goes away from zero: -6.05 becomes -6.1 and 0.05
    // becomes 0.1. Rounding halves upwards would give -6.0 for the first. Values outside the range
    // stop at its ends, so 12 becomes 10 and -75 becomes -60.
    for (const auto& c : { Case { -6.04, -6.0 }, Case { -6.05, -6.1 }, Case { 0.05, 0.1 }, Case { 12.0, 10.0 },
                           Case { -75.0, -60.0 }, Case { 3.333, 3.3 } })
    {
        fader.setValue (c.in, juce::dontSendNotification);
        EXPECT_NEAR (fader.getValue(), c.out, 1e-9) << c.in;
    }
    EXPECT_TRUE (fader.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (fader.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
}

TEST (FaderLaw, TheHoverCardReadsTheLevelInDecibels)
{
    cindral::LiveSlider fader;
    cindral::setUpFader (fader);
    fader.setTooltip ("Fader.");
    const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    // The card shows one decimal, a plus sign above zero, none at zero and the typographic minus
    // below. The bottom of the scale takes its wording from the theme, so the expected text is
    // built from formatDb and not written out.
    const std::pair<double, juce::String> cases[] {
        { -6.0, minus + "6.0 dB" }, { 0.0, "0.0 dB" }, { 3.5, "+3.5 dB" }, { -60.0, cindral::theme::formatDb (-60.0f) + " dB" },
    };
    for (const auto& [db, text] : cases)
    {
        fader.setValue (db, juce::dontSendNotification);
        EXPECT_EQ (halvoui::HelpCards::textsFor (fader).value, text) << db;
    }
}

TEST (DescribeOutputs, PairsAndSingles)
{
    cindral::AudioEngine engine;  // no device: output n is numbered n + 1
    const juce::String n4 (engine.getOutputNumber (4)), n5 (engine.getOutputNumber (5)), n7 (engine.getOutputNumber (7));
    // Neighbouring outputs are joined with a dash, others with a slash. The second output is left
    // out when the last argument is false or when its index is -1. A first index of -1 means no
    // output, even though the second one is valid.
    EXPECT_EQ (cindral::describeOutputs (engine, 4, 5, true), "Out " + n4 + "-" + n5);
    EXPECT_EQ (cindral::describeOutputs (engine, 4, 7, true), "Out " + n4 + "/" + n7);
    EXPECT_EQ (cindral::describeOutputs (engine, 4, 5, false), "Out " + n4);
    EXPECT_EQ (cindral::describeOutputs (engine, 4, -1, true), "Out " + n4);
    EXPECT_EQ (cindral::describeOutputs (engine, -1, 5, true), "No output");
}

// Holds one meter, 200 px high, so a position on the scale times 200 is the expected pixel. Tests
// may switch reduced motion off; TearDown switches it on again for whatever runs next in the
// process.
class MeterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        meter.setBounds (0, 0, 6, 200);
    }
    void TearDown() override { setReduceMotion (true); }  // the test environment's setting

    static void setReduceMotion (bool on)
    {
        setenv ("HALVO_REDUCE_MOTION", on ? "1" : "0", 1);
        // The answer is remembered after it is first read, so changing the environment alone would
        // have no effect.
        halvoui::detail::forgetReduceMotion();
    }

    MeterBar meter { true };
};

TEST_F (MeterFixture, PeaksToDecibelsAndPixels)
{
    meter.pushLevel (0.0f);
    EXPECT_FLOAT_EQ (meter.input, -100.0f);
    // Silence and negative input both map to the floor of -100 dB, since neither has a logarithm.
    // A level pixel of 0 draws no bar, while the hold uses -1 for no line.
    meter.pushLevel (-0.5f);
    EXPECT_FLOAT_EQ (meter.input, -100.0f);
    EXPECT_EQ (meter.levelPx, 0);
    EXPECT_EQ (meter.holdPx, -1);

    meter.pushLevel (1.0f);
    EXPECT_NEAR (meter.level, 0.0f, 1e-5f);
    EXPECT_EQ (meter.levelPx, 200);

    // A peak of 2.0 is about +6 dB. The hold keeps the true value, but its pixel stops at the
    // meter's height of 200.
    meter.pushLevel (2.0f);
    EXPECT_NEAR (meter.hold, 20.0f * std::log10 (2.0f), 1e-4f);
    EXPECT_EQ (meter.holdPx, 200);

    // Levels at the bottom of the scale draw nothing.
    EXPECT_EQ (MeterBar::levelPixels (-60.0f, 200), 0);
    EXPECT_EQ (MeterBar::holdPixels (-60.0f, 200), -1);
    EXPECT_EQ (MeterBar::levelPixels (-59.0f, 200), (int) std::nearbyint (cindral::theme::meterPos (-59.0) * 200));
}

TEST_F (MeterFixture, HoldsThenFallsAndBarFallsFaster)
{
    setReduceMotion (false);
    // The peak is 10^(-6/20), about 0.5, which is -6 dB. The silence pushed after it gives the bar
    // something to fall towards. The hold's own time stamp is then read back, so the step times
    // below are relative to it and not to the real clock.
    meter.pushLevel (std::pow (10.0f, -6.0f / 20.0f));
    meter.pushLevel (0.0f);
    const double t0 = meter.holdTime;

    // 0.5 s of frames: the bar falls towards the input, the hold stays.
    for (int i = 1; i <= 30; ++i)
        meter.step (1.0 / 60.0, t0 + i / 60.0);
    EXPECT_NEAR (meter.hold, -6.0f, 1e-3f);
    // From -6 to -60 or lower within 0.5 s is more than 100 dB per second, faster than the hold's
    // 60.
    EXPECT_LE (meter.level, -60.0f);

    // Past 1.2 s the hold falls at 60 dB per second.
    meter.step (0.1, t0 + 1.3);
    EXPECT_NEAR (meter.hold, -12.0f, 1e-3f);
    EXPECT_TRUE (meter.step (0.5, t0 + 1.8));
    EXPECT_NEAR (meter.hold, -42.0f, 1e-3f);
    meter.step (2.0, t0 + 3.8);
    EXPECT_FLOAT_EQ (meter.hold, -100.0f);
    // The return value says whether something is still moving. Once bar and hold rest at the floor
    // it turns false.
    EXPECT_FALSE (meter.step (0.1, t0 + 3.9));
}

TEST_F (MeterFixture, ReducedMotionJumpsToTheInput)
{
    setReduceMotion (true);
    meter.pushLevel (std::pow (10.0f, -6.0f / 20.0f));
    meter.pushLevel (0.0f);
    const double t0 = meter.holdTime;
    // One short frame takes the bar straight to the floor, yet the hold still waits for its 1.2 s.
    // After that, at 1.25 s, it drops in one go instead of sliding.
    meter.step (1.0 / 60.0, t0 + 0.1);
    EXPECT_FLOAT_EQ (meter.level, -100.0f);
    EXPECT_NEAR (meter.hold, -6.0f, 1e-3f);
    meter.step (1.0 / 60.0, t0 + 1.25);
    EXPECT_FLOAT_EQ (meter.hold, -100.0f);
    EXPECT_EQ (meter.holdPx, -1);
}

TEST_F (MeterFixture, RepaintsOnlyWhenAPixelMoves)
{
    meter.pushLevel (0.5f);
    const int after = meter.repaints;
    for (int i = 0; i < 10; ++i)
        meter.pushLevel (0.5f);
    EXPECT_EQ (meter.repaints, after);
    // From 0.5 to 0.5001 is less than 0.002 dB. The later push of 0.9 moves both the bar and the
    // hold, and still counts as one repaint.
    meter.pushLevel (0.5001f);  // far less than a pixel
    EXPECT_EQ (meter.repaints, after);
    meter.pushLevel (0.9f);
    EXPECT_EQ (meter.repaints, after + 1);
}
} // namespace

namespace
{
TEST (LiveSlider, SidewaysScrollGoesToTheStripArea)
{
    // Stands in for the scrolling parent and counts the wheel events that reach it.
    struct Area : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } area;
    cindral::LiveSlider fader;
    cindral::setUpFader (fader);
    area.addAndMakeVisible (fader);
    area.setBounds (0, 0, 100, 300);
    fader.setBounds (10, 10, 40, 280);
    fader.setValue (-10.0);

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 100.0f }, {}, 1.0f, 0.0f, 0.0f,
                              0.0f, 0.0f, &fader, &fader, now, { 20.0f, 100.0f }, now, 0, false);
    // The larger of the two movements decides: 0.4 sideways against 0.1 upwards counts as
    // sideways. The event goes to the parent and the level stays put, so scrolling across the
    // strips does not disturb a mix.
    juce::MouseWheelDetails sideways { 0.4f, 0.1f, false, false, false };
    fader.mouseWheelMove (e, sideways);
    EXPECT_EQ (area.wheels, 1);
    EXPECT_DOUBLE_EQ (fader.getValue(), -10.0);

    juce::MouseWheelDetails up { 0.0f, 0.4f, false, false, false };
    fader.mouseWheelMove (e, up);
    EXPECT_EQ (area.wheels, 1);
    EXPECT_GT (fader.getValue(), -10.0);
}

TEST (RightClickCatcher, TakesOnlyPopupClicksOutsideWhatPassesThrough)
{
    cindral::RightClickCatcher catcher;
    catcher.setBounds (0, 0, 100, 100);
    // hitTest gets nothing but a position and reads the buttons from this process-wide value. It
    // is saved here and put back at the end; the checks between are non-fatal, so a failure still
    // reaches the restoring line.
    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // A left click has to fall through to the controls beneath, so the catcher denies being hit at
    // a point where it takes a right click.
    EXPECT_FALSE (catcher.hitTest (10, 10));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (catcher.hitTest (10, 10));
    catcher.passThrough = [] (juce::Point<int> p) { return p.x < 50; };
    EXPECT_FALSE (catcher.hitTest (10, 10));
    EXPECT_TRUE (catcher.hitTest (60, 10));
    // The point (60, 10) was accepted with the right button just above, so the refusal here comes
    // from the buttons and not from passThrough.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (catcher.hitTest (60, 10)) << "on Linux Ctrl-click toggles the selection; only the right button pops up";
    juce::ModifierKeys::currentModifiers = saved;
}
} // namespace
