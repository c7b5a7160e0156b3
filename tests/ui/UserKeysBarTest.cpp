/*
 * Checks the row of eight user-key pads on two levels. Static helpers of UserKeysBar (geometry,
 * colours, beat, texts) take plain values, so tables of inputs and results cover their edges. The
 * fixture tests send mouse events to a real bar built on an AudioEngine: a press ends either in
 * the engine's userKeys or in the onEditKey callback, and the outcome is read back from the
 * engine, from getPressedKey or from the recorded edits. The bar's time comes from a clock the
 * tests set, so painting the beat flash does not depend on the real time.
 */
#include "model/UserKeys.h"
#include "ui/UserKeysBar.h"

#include "engine/AudioEngine.h"
#include "halvoui/Skin.h"
#include "tests/ui/MixerTestSupport.h"
#include "tests/ui/ScreenShots.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

using cindral::UserKey;
using cindral::UserKeysBar;
using Kind = cindral::UserKey::Kind;
using mixer_test::leftButton;
using mixer_test::mouseAt;
using mixer_test::rightButton;

namespace
{
// The bar is built from the engine, so engine has to be declared before it and is then destroyed
// after it. The callbacks capture this and look at now and edits when called, which lets a test
// move the time between two renders.
struct UserKeysBarTest : ::testing::Test
{
    UserKeysBarTest()
    {
        cindral::theme::startUp();
        // The tests index channels[0] and channels[1] directly, so the channels have to exist
        // before a test body runs.
        engine.setChannelCount (8);
        // At this width the pads have their full 112 px and repeat every 120 px. The literal
        // coordinates below count on it: pad 1 starts at 86 + 120 = 206.
        bar.setSize (1200, 50);
        bar.clock = [this] { return now; };
        bar.onEditKey = [this] (int k) { edits.push_back (k); };
    }

    // Asks padBounds for the place instead of repeating its numbers, so the click tests go on
    // hitting the right pad if the geometry changes. Pad 0 at the fixture's size gives (142, 25).
    juce::Point<float> centreOf (int i) const
    {
        return UserKeysBar::padBounds (i, bar.getWidth(), bar.getHeight()).getCentre().toFloat();
    }

    cindral::AudioEngine engine;
    UserKeysBar bar { engine };
    double now = 1000.0;
    std::vector<int> edits;
};
} // namespace

TEST (UserKeysBarGeometry, PadsGrowWithTheBarUpTo112Pixels)
{
    struct Case { int width, pad; };
    // The pads share what is left after 86 px on the left, seven 8 px gaps and 10 px on the right,
    // 152 px in all, rounded down. So 1048 gives 896 / 8 = 112, 1047 gives 895 / 8 = 111 and 600
    // gives 448 / 8 = 56. From 153 down the result is 0, and a bar narrower than 152 must not turn
    // it negative.
    const Case cases[] { { 1200, 112 }, { 1048, 112 }, { 1047, 111 }, { 600, 56 }, { 153, 0 }, { 152, 0 }, { 40, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (UserKeysBar::padWidth (c.width), c.pad) << c.width;
        if (c.pad > 0)
        {
            // The last pad keeps at least 10 px clear of the right edge.
            EXPECT_LE (UserKeysBar::padBounds (7, c.width, 50).getRight(), c.width - 10) << c.width;
        }
    }

    EXPECT_EQ (UserKeysBar::padBounds (7, 1200, 50), juce::Rectangle<int> (86 + 7 * 120, 8, 112, 34));
    EXPECT_EQ (UserKeysBar::padBounds (7, 1200, 50).getRight(), 1038);
    // One more pixel of bar height leaves the pad at 34 px. The step between pads follows the
    // narrower width: 56 + 8 = 64.
    EXPECT_EQ (UserKeysBar::padBounds (1, 600, 51), juce::Rectangle<int> (86 + 64, 8, 56, 34));
}

TEST_F (UserKeysBarTest, KeyAtFindsPadsAndNothingBetweenThem)
{
    EXPECT_EQ (bar.keyAt ({ 86, 8 }), 0);
    // The last pixel inside: pad 0 covers x 86 to 197 and y 8 to 41, since a rectangle's right and
    // bottom edges are exclusive.
    EXPECT_EQ (bar.keyAt ({ 197, 41 }), 0);
    EXPECT_EQ (bar.keyAt ({ 198, 20 }), -1) << "the 8 px gap";
    EXPECT_EQ (bar.keyAt ({ 206, 20 }), 1);
    EXPECT_EQ (bar.keyAt ({ 100, 42 }), -1) << "below the pads";
    EXPECT_EQ (bar.keyAt ({ 40, 20 }), -1) << "the caption";

    // At 152 px the pads have no width left, so no x may find one. Clicks then open no editor, and
    // the tooltip falls back to the general hint for index -1.
    bar.setSize (152, 50);
    for (int x = 0; x < 152; ++x)
        EXPECT_EQ (bar.keyAt ({ x, 25 }), -1);
    bar.mouseDown (mouseAt (bar, { 90, 25 }, rightButton));
    EXPECT_TRUE (edits.empty());
    EXPECT_EQ (bar.tooltipFor (bar.keyAt ({ 90, 25 })).substring (0, 10), "User Keys:");
}

TEST (UserKeysBarClicks, PopupIsTheRightButtonOrCtrlWithTheLeft)
{
    using M = juce::ModifierKeys;
    // Shift and Alt do not turn a left click into a popup click, and Ctrl counts with the left
    // button but not with the middle one.
    struct Case { int flags; bool popup; };
    const Case cases[] {
        { M::rightButtonModifier, true },
        { M::leftButtonModifier | M::ctrlModifier, true },
        { M::rightButtonModifier | M::ctrlModifier, true },
        { M::leftButtonModifier, false },
        { M::leftButtonModifier | M::shiftModifier | M::altModifier, false },
        { M::middleButtonModifier | M::ctrlModifier, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserKeysBar::isPopupClick (M (c.flags)), c.popup) << c.flags;
}

TEST_F (UserKeysBarTest, ClickPressesUntilReleaseAndPopupOrEmptyOpensTheEditor)
{
    auto& keys = engine.userKeys;
    // Setting a trigger alone is enough to make the key count as set up: the click on pad 2
    // presses it, while untouched pad 0 opens the editor.
    keys.keys[2].fKey = 4;  // a plug-in key whose only setting is a function key

    bar.mouseDown (mouseAt (bar, centreOf (0), leftButton));
    EXPECT_EQ (edits, std::vector<int> { 0 }) << "an empty pad opens the editor";
    EXPECT_EQ (bar.getPressedKey(), -1);

    bar.mouseDown (mouseAt (bar, centreOf (2), leftButton));
    EXPECT_EQ (bar.getPressedKey(), 2);
    EXPECT_TRUE (keys.isLit (engine, 2)) << "pressed: its plug-ins are off";
    // The point (5, 5) lies left of the first pad. The release must still end the press, so it
    // cannot depend on the pad under the mouse.
    bar.mouseUp (mouseAt (bar, { 5.0f, 5.0f }, leftButton));  // released off the pad
    EXPECT_EQ (bar.getPressedKey(), -1);

    // A held key goes off when released, wherever the mouse is.
    keys.keys[3].kind = Kind::mute;
    keys.keys[3].hold = true;
    // Channel numbers in a key are zero-based here: 1 is engine.channels[1], the one checked
    // below.
    keys.keys[3].channels = { 1 };
    bar.mouseDown (mouseAt (bar, centreOf (3), leftButton));
    EXPECT_TRUE (engine.channels[1]->mute.load());
    bar.mouseUp (mouseAt (bar, centreOf (6), leftButton));
    EXPECT_FALSE (engine.channels[1]->mute.load());

    // A right-click or Ctrl-click on the lit key 2 opens its editor and leaves it lit.
    edits.clear();
    bar.mouseDown (mouseAt (bar, centreOf (2), rightButton));
    bar.mouseUp (mouseAt (bar, centreOf (2), rightButton));
    bar.mouseDown (mouseAt (bar, centreOf (2), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    // Ctrl is already up at the release. The lit state must survive that too, although this event
    // on its own looks like a plain left click.
    bar.mouseUp (mouseAt (bar, centreOf (2), leftButton));
    EXPECT_EQ (edits, (std::vector<int> { 2, 2 }));
    EXPECT_TRUE (keys.isLit (engine, 2));

    // With the callback cleared, the bar has to test it before calling it on an empty pad.
    bar.onEditKey = nullptr;
    bar.mouseDown (mouseAt (bar, centreOf (5), leftButton));  // empty, nobody listening: nothing
    EXPECT_EQ (bar.getPressedKey(), -1);
}

TEST_F (UserKeysBarTest, LookFollowsTheFirstRowThatApplies)
{
    namespace colour = cindral::theme::colour;
    const auto sk = [] (juce::uint32 c) { return halvoui::skin (juce::Colour (c)); };

    UserKey empty, tempo, tap, named;
    tempo.kind = Kind::setTempo;
    tap.kind = Kind::tap;
    named.name = "Tune";

    // The key is held by reference, so the UserKey objects above must outlive the table. The
    // colours ring and dashed belong to different causes: ring follows the lit look, dashed
    // follows emptiness.
    struct Case { const char* what; const UserKey& key; bool lit, flash; juce::Colour fill, outline, text; bool ring, dashed; };
    // The order of precedence shows where two conditions meet. A set-tempo key stays plain even
    // when lit, a flash changes just the outline of a tap key, and an empty key that is lit takes
    // the lit colours but keeps its dashes.
    const Case cases[] {
        { "set tempo, even lit", tempo, true, false, colour::raised, colour::line2, colour::text, false, false },
        { "tap", tap, false, false, sk (0xff16201c), sk (0xff2f5a4b), sk (0xffcfe9df), false, false },
        { "tap in a flash", tap, false, true, sk (0xff16201c), colour::green, sk (0xffcfe9df), false, false },
        { "empty", empty, false, false, juce::Colours::transparentBlack, colour::line2, colour::text3, false, true },
        { "empty and lit", empty, true, false, sk (0xff3a2a10), colour::amber, sk (0xffffd58a), true, true },
        { "lit", named, true, false, sk (0xff3a2a10), colour::amber, sk (0xffffd58a), true, false },
        { "plain", named, false, false, colour::raised, colour::line2, colour::text, false, false },
    };
    for (const auto& c : cases)
    {
        const auto look = UserKeysBar::lookFor (c.key, c.lit, c.flash);
        EXPECT_EQ (look.fill, c.fill) << c.what;
        EXPECT_EQ (look.outline, c.outline) << c.what;
        EXPECT_EQ (look.text, c.text) << c.what;
        EXPECT_EQ (look.lit, c.ring) << c.what;
        EXPECT_EQ (look.dashed, c.dashed) << c.what;
    }

    // Each colour part moves towards 255 and the fraction is cut off; alpha stays. For 0: 255 -
    // 0.8695652 x 255 = 33.26, so 33 (0x21). For 100 (0x64): 255 - 0.9433963 x 155 = 108.77, so
    // 108 (0x6c).
    EXPECT_EQ (UserKeysBar::lighten (juce::Colour (0x80000000u), 0.8695652), juce::Colour (0x80212121u));
    EXPECT_EQ (UserKeysBar::lighten (juce::Colour (0xff646464u), 0.9433963), juce::Colour (0xff6c6c6cu));
}

TEST (UserKeysBarBeat, FlashesOnTheClocksMultiplesOfTheBeat)
{
    struct Case { double now, bpm; bool flash; };
    // The flash covers the first 100 ms of each beat, the end excluded. At 120 BPM a beat is 500
    // ms, and 100550 is 50 ms into one. At 30 BPM the 40 BPM floor shows: 1500 is on a beat of
    // 1500 ms but would be inside one of 2000 ms.
    const Case cases[] {
        { 0.0, 120.0, true }, { 99.9, 120.0, true }, { 100.0, 120.0, false }, { 499.0, 120.0, false },
        { 500.0, 120.0, true }, { 100550.0, 120.0, true },
        { 1000.0, 30.0, false }, { 1500.0, 30.0, true }, { 1550.0, 20.0, true },  // below 40: 1500 ms beats
        { 250.0, 240.0, true }, { 350.0, 240.0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserKeysBar::inBeatFlash (c.now, c.bpm), c.flash) << c.now << " @ " << c.bpm;
}

TEST_F (UserKeysBarTest, DetailsAndLabelsSayWhatTheKeyDoes)
{
    UserKey k;
    // For an unnamed, empty key the flag picks between the prompt and the number. The index is
    // zero-based, so index 3 reads "Key 4".
    EXPECT_EQ (UserKeysBar::labelFor (k, 3, true), "+ Set up");
    EXPECT_EQ (UserKeysBar::labelFor (k, 3, false), "Key 4");
    k.kind = Kind::tap;
    EXPECT_EQ (UserKeysBar::labelFor (k, 0, false), "Delay tap");
    EXPECT_EQ (UserKeysBar::detailFor (k), "") << "no delays: no tempo shown";
    k.taps.push_back ({ "abc", 1, "Time", true, 1.0 });
    k.bpm = 97.5;
    // The pad rounds to whole beats, 97.5 to 98, while the tooltip of a tap key keeps one decimal.
    EXPECT_EQ (UserKeysBar::detailFor (k), "98 BPM");
    k.name = "Echo";
    EXPECT_EQ (UserKeysBar::labelFor (k, 0, false), "Echo");

    UserKey fixed;
    fixed.kind = Kind::setTempo;
    fixed.fixedBpm = 72.4;
    fixed.midi = 1;
    EXPECT_EQ (UserKeysBar::detailFor (fixed), "72 BPM") << "the tempo wins over the trigger";

    UserKey trig;
    trig.fKey = 3;
    EXPECT_EQ (UserKeysBar::detailFor (trig), "F3");
    // fKey stays at 3 here, so the next check also proves that the MIDI trigger goes before the
    // function key.
    trig.midi = 2;
    trig.midiNumber = 20;
    EXPECT_EQ (UserKeysBar::detailFor (trig), trig.midiText());

    float detailW = 0, labelW = 0;
    // The detail gets its own width plus 2 px but at most 45 % of the room, and the label the rest
    // less 4 px. With 80 px wanted: 45 and 100 - 45 - 4 = 51. With 20 px wanted: 22 and 100 - 22 -
    // 4 = 74.
    UserKeysBar::splitText (100.0f, 80.0f, true, detailW, labelW);
    EXPECT_FLOAT_EQ (detailW, 45.0f);
    EXPECT_FLOAT_EQ (labelW, 51.0f) << "55 % less the 4 px gap";
    UserKeysBar::splitText (100.0f, 20.0f, true, detailW, labelW);
    EXPECT_FLOAT_EQ (detailW, 22.0f);
    EXPECT_FLOAT_EQ (labelW, 74.0f);
    UserKeysBar::splitText (2.0f, 20.0f, true, detailW, labelW);
    EXPECT_FLOAT_EQ (labelW, 0.0f) << "the gap never makes it negative";
    UserKeysBar::splitText (100.0f, 0.0f, false, detailW, labelW);
    EXPECT_FLOAT_EQ (labelW, 100.0f);
}

TEST_F (UserKeysBarTest, TooltipsDescribeTheKeyUnderTheMouse)
{
    auto& keys = engine.userKeys.keys;
    auto& a = mixer_test::addSlot (engine.channels[0]->chain, "Tuner");
    auto& b = mixer_test::addSlot (engine.mainBus.chain, "Verb");
    a.uid = "aaaaaaaaaaaa";
    b.uid = "bbbbbbbbbbbb";

    // Keys find plug-ins by uid across the channel and main chains. The third uid belongs to no
    // slot, so it is counted as gone and not among the two that are on.
    keys[0].plugins = { "aaaaaaaaaaaa", "bbbbbbbbbbbb", "gonegonegone" };
    keys[1].plugins = { "aaaaaaaaaaaa" };
    keys[1].off = true;
    // A name alone makes the key non-empty, so it gets the plug-in text instead of the "Empty key"
    // hint that untouched key 8 shows.
    keys[2].name = "Plugins";
    keys[3].kind = Kind::tap;
    keys[4].kind = Kind::tap;
    keys[4].bpm = 128.26;
    keys[4].taps = { { "aaaaaaaaaaaa", 1, "Time", true, 1.0 }, { "bbbbbbbbbbbb", 2, "Tempo", false, 1.0 } };
    keys[5].kind = Kind::mainOnOff;
    keys[5].fKey = 6;
    // The main on/off key is lit while the main bus is muted, which puts "(lit)" into its tooltip.
    engine.mainBus.mute = true;
    keys[6].kind = Kind::sceneGo;

    EXPECT_EQ (bar.tooltipFor (0), "2 plug-ins on (1 gone). Right-click to change it.");
    EXPECT_EQ (bar.tooltipFor (1), "1 plug-in OFF. Right-click to change it.");
    EXPECT_EQ (bar.tooltipFor (2), "No plug-ins chosen yet (right-click)");
    EXPECT_EQ (bar.tooltipFor (3), "Delay tap: no delays chosen yet (right-click)");
    EXPECT_EQ (bar.tooltipFor (4), "Delay tap: 128.3 BPM on 2 delays. Tap with the song.");
    EXPECT_EQ (bar.tooltipFor (5), "Main L/R on / off (lit). Also F6 on the keyboard. Right-click to change it.");
    EXPECT_EQ (bar.tooltipFor (6), "Next scene (GO). Right-click to change it.");
    EXPECT_EQ (bar.tooltipFor (7), "Empty key 8: click to set it up");
    EXPECT_EQ (bar.tooltipFor (-1),
               "User Keys: click (or press its pad) to switch its plug-ins off and on. Right-click to set one up.");
}

TEST_F (UserKeysBarTest, PaintShowsTheBeatFlashAndTheLitRing)
{
    namespace colour = cindral::theme::colour;
    auto& keys = engine.userKeys.keys;
    keys[0].kind = Kind::tap;
    keys[0].bpm = 120.0;
    keys[0].taps = { { "x", 1, "Time", true, 1.0 } };
    keys[1].name = "Choir";
    keys[1].off = true;
    keys[1].colour = 0xffe7a33e;

    const auto render = [this] { return screen_test::renderOf (bar); };
    const auto pad0 = UserKeysBar::padBounds (0, 1200, 50);

    // At 120 BPM a beat is 500 ms: 2000 is exactly on one, while 2250 is 250 ms in and well past
    // the 100 ms flash.
    now = 2000.0;  // on the beat
    auto onBeat = render();
    now = 2250.0;
    auto offBeat = render();
    // The middle of the pad's top edge lies on the outline, the part of a tap key that changes in
    // a flash.
    const auto edge = pad0.getCentre().withY (pad0.getY());
    EXPECT_EQ (onBeat.getPixelAt (edge.x, edge.y).getGreen() > offBeat.getPixelAt (edge.x, edge.y).getGreen(), true);

    // The lit pad's fill and its stripe in the key's colour.
    const auto pad1 = UserKeysBar::padBounds (1, 1200, 50);
    EXPECT_EQ (offBeat.getPixelAt (pad1.getX() + 60, pad1.getY() + 30), halvoui::skin (juce::Colour (0xff3a2a10u)));
    // The stripe shows the key's own colour as stored, without the skin mapping that the fill goes
    // through.
    EXPECT_EQ (offBeat.getPixelAt (pad1.getX() + 4, pad1.getY() + 17), juce::Colour (0xffe7a33eu));

    // The timer repaints only while a tap key with delays exists.
    EXPECT_TRUE (bar.isTimerRunning());
    // Ticks 50 ms apart are close enough for a 100 ms flash to get a repaint while it lasts, as
    // long as they come on time.
    EXPECT_EQ (bar.getTimerInterval(), 50);

    screen_test::saveScreen (offBeat, "user-keys-bar");
}
