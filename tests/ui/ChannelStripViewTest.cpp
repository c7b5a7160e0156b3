/*
 * Drives one channel strip through its controls and compares three things: the engine channel it
 * writes, the text and colour it shows, and the calls it reports to the recording actions. Engine
 * fields that a test sets directly reach the strip only through its refresh methods or
 * updateMeter, so those tests call one before they look. The fixture binds the strip to channel
 * index 4, which is why texts speak of input 5 while reported calls say 4. Selection and mix
 * target live in the actions object, and tests set them there.
 */
#include "ui/ChannelStripView.h"

#include "tests/ui/MixerTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using cindral::ChannelStripView;
using namespace mixer_test;
namespace colour = cindral::theme::colour;

class StripFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        engine.prepare (48000.0, 512, 8, 16);
        // Prepared with 8 inputs, the engine has a hardware input for channel index 4; a later
        // test prepares it again with 4 to take that input away.
        strip = std::make_unique<ChannelStripView> (engine, 4, actions);
        strip->setBounds (0, 0, 110, 720);
    }

    cindral::Channel& ch() { return *engine.channels[4]; }

    void typeInto (cindral::ValueLabel& label, const juce::String& text)
    {
        // Sets the text silently and then calls the edit handler by hand, so the handler runs once
        // and finds the label already holding the typed text, as after a real edit.
        label.setText (text, juce::dontSendNotification);
        label.onEdit (text);
    }

    cindral::AudioEngine engine;
    RecordingActions actions { engine };
    // Declared after the engine and actions so that it is destroyed before them.
    std::unique_ptr<ChannelStripView> strip;
};

TEST_F (StripFixture, DraggingTheFaderWritesTheChannelAndReportsTheChange)
{
    auto& f = strip->fader;
    // The press lands 30% down the fader and the drag goes 40 pixels up. The test doesn't depend
    // on the exact level this gives; it only needs one other than 0 dB.
    const float y = (float) f.getHeight() * 0.3f;
    f.mouseDown (mouseAt (f, { 20.0f, y }, leftButton));
    f.mouseDrag (mouseAt (f, { 20.0f, y - 40.0f }, leftButton, { 20.0f, y }));
    f.mouseUp (mouseAt (f, { 20.0f, y - 40.0f }, leftButton, { 20.0f, y }));

    const float v = (float) f.getValue();
    EXPECT_NE (v, 0.0f);
    EXPECT_FLOAT_EQ (ch().faderDb.load(), v);
    EXPECT_EQ (strip->faderValue.getText(), cindral::theme::formatDb (v));
    EXPECT_TRUE (actions.last().startsWith ("faderMoved 4 "));

    // A double click returns to 0 dB. The reported number is the change, not the new level, so
    // going from v back to 0 must report -v.
    f.mouseDoubleClick (mouseAt (f, { 20.0f, y }, leftButton, { 20.0f, y }, 2));
    EXPECT_FLOAT_EQ (ch().faderDb.load(), 0.0f);
    EXPECT_EQ (actions.last(), "faderMoved 4 " + juce::String (-v, 2));
}

TEST_F (StripFixture, SendModeEditsOnlyTheSend)
{
    // A mix target of 0 or more turns the fader into the send level for that bus; here it edits
    // sends[2]. The strip learns of the switch in refreshFader.
    actions.mixTarget = 2;
    strip->refreshFader();
    EXPECT_TRUE ((bool) strip->fader.getProperties()[cindral::CindralLookAndFeel::sendMode]);
    EXPECT_EQ (strip->faderValue.findColour (juce::Label::textColourId), colour::brassHi);

    // The starting send level is read first because the action reports the difference: from s to
    // -10 it must say -10 - s.
    const float sendBefore = ch().sends[2].load();
    typeInto (strip->faderValue, "-10");
    EXPECT_FLOAT_EQ (ch().sends[2].load(), -10.0f);
    // The channel's own fader must stay at 0 dB while the send is edited.
    EXPECT_FLOAT_EQ (ch().faderDb.load(), 0.0f);
    EXPECT_EQ (actions.last(), "faderMoved 4 " + juce::String (-10.0f - sendBefore, 2));

    // Target -1 is the main mix again, so the fader must drop the send's -10 and show the
    // untouched channel level of 0.
    actions.mixTarget = -1;
    strip->refreshFader();
    EXPECT_FALSE ((bool) strip->fader.getProperties()[cindral::CindralLookAndFeel::sendMode]);
    EXPECT_EQ (strip->faderValue.findColour (juce::Label::textColourId), colour::text);
    EXPECT_DOUBLE_EQ (strip->fader.getValue(), 0.0);
}

TEST_F (StripFixture, TypedEntries)
{
    struct Case { const char* text; float fader; };
    // Entries above the range are held at its top, so "+12" gives 10 dB. "-inf", "off" and a lone
    // minus all mean the floor of -60.
    for (const auto& c : { Case { "+12", 10.0f }, Case { "-inf", -60.0f }, Case { "off", -60.0f }, Case { "-", -60.0f },
                           Case { "-6.5", -6.5f } })
    {
        typeInto (strip->faderValue, c.text);
        EXPECT_FLOAT_EQ (ch().faderDb.load(), c.fader) << c.text;
    }
    // Text that can't be read keeps the last good level, -6.5 from the final case above, and the
    // label must go back to showing it rather than "loud".
    typeInto (strip->faderValue, "loud");
    EXPECT_FLOAT_EQ (ch().faderDb.load(), -6.5f);
    EXPECT_EQ (strip->faderValue.getText(), cindral::theme::formatDb (-6.5f));

    struct PanCase { const char* text; float pan; };
    // Pan is typed in percent and stored from -1 to 1: "L30" gives -0.3, and a number without a
    // letter goes to the right. "150" is held at 1.0, and the letter may be lower case.
    for (const auto& c : { PanCase { "L30", -0.3f }, PanCase { "R100", 1.0f }, PanCase { "100", 1.0f }, PanCase { "150", 1.0f },
                           PanCase { "C", 0.0f }, PanCase { "l20", -0.2f }, PanCase { "0", 0.0f } })
    {
        typeInto (strip->panValue, c.text);
        EXPECT_NEAR (ch().pan.load(), c.pan, 1e-6f) << c.text;
    }
    // The last case left the pan at 0, so a rejected entry must leave it there and the label must
    // read "C" again.
    typeInto (strip->panValue, "R1,5");
    EXPECT_NEAR (ch().pan.load(), 0.0f, 1e-6f) << "a comma is not a pan";
    EXPECT_EQ (strip->panValue.getText(), "C");
    typeInto (strip->panValue, "L30");
    EXPECT_EQ (strip->panValue.getText(), "L30");

    // Trim has its own limit: +30 is held at 24 dB.
    typeInto (strip->trimValue, "+30");
    EXPECT_FLOAT_EQ (ch().trimDb.load(), 24.0f);
}

TEST_F (StripFixture, RenameToBlanksUsesTheNumber)
{
    // The synchronous notification runs the rename handler before setText returns, so the channel
    // name can be checked on the next line.
    strip->nameLabel.setText ("   ", juce::sendNotificationSync);
    EXPECT_EQ (ch().name, "Input 5");
    EXPECT_EQ (actions.last(), "channelEdited 4");
    // Blanks around a real name are trimmed before it is stored.
    strip->nameLabel.setText (" Kick ", juce::sendNotificationSync);
    EXPECT_EQ (ch().name, "Kick");
}

TEST_F (StripFixture, MuteOnASelectedStripSpreadsToTheSelection)
{
    // A second strip on the same engine and actions stands for another selected channel, 6.
    ChannelStripView other (engine, 6, actions);
    actions.selection = { 4, 6 };
    auto& b = strip->muteButton;
    b.setBounds (0, 0, 30, 30);
    pressAndRelease (b, { 5.0f, 5.0f }, leftButton);

    EXPECT_TRUE (ch().mute.load());
    EXPECT_EQ (actions.last(), "channelSwitched 4 0 on");
    EXPECT_TRUE (engine.channels[6]->mute.load());
    // The click changes channel 6 in the engine, but its strip still shows the old state; the
    // button catches up when that strip's updateMeter runs.
    EXPECT_FALSE (other.muteButton.getToggleState());
    other.updateMeter();
    EXPECT_TRUE (other.muteButton.getToggleState());
}

TEST_F (StripFixture, ClicksSelectAndPopupClicksOpenTheMenu)
{
    strip->mouseDown (mouseAt (*strip, { 50.0f, 300.0f }, leftButton.withFlags (juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (actions.last(), "selectChannel 4 cmd");
    EXPECT_TRUE (actions.isChannelSelected (4));

    // Channel 4 is not in this selection, so a right click must select it first and open the menu
    // second. The order matters: the menu would otherwise open with channel 1 still selected.
    actions.selection = { 1 };
    strip->mouseDown (mouseAt (*strip, { 50.0f, 20.0f }, rightButton));
    // Stops the test here if fewer than two calls were recorded, since size() - 2 is unsigned and
    // would wrap to a huge index.
    ASSERT_GE (actions.calls.size(), 2u);
    EXPECT_EQ (actions.calls[actions.calls.size() - 2], "selectChannel 4");
    EXPECT_EQ (actions.last(), "showChannelMenu 4");

    // The catcher takes right-clicks except over a plug-in's slot row.
    cindral::InsertChain& chain = ch().chain;
    addSlot (chain, "EQ");
    strip->refreshInserts();
    const auto slotCentre = strip->slots[0]->getBounds().getCentre();
    EXPECT_TRUE (strip->catcher.passThrough (slotCentre));
    // Slot 1 holds no plug-in, so the catcher keeps right clicks there, as it does over the fader.
    EXPECT_FALSE (strip->catcher.passThrough (strip->slots[1]->getBounds().getCentre()));
    EXPECT_FALSE (strip->catcher.passThrough (strip->fader.getBounds().getCentre()));
}

TEST_F (StripFixture, InputAndRouteTexts)
{
    // Input indices count from 0 and the button from 1 with two digits, so 2 reads "IN 03".
    ch().input = 2;
    strip->refreshFromEngine();
    EXPECT_EQ (strip->inputButton.getButtonText(), "IN 03");
    EXPECT_EQ (strip->inputButton.findColour (juce::TextButton::textColourOffId), colour::brassHi);

    // With input -1 the channel falls back to the input of its own number, the fifth. The
    // interface now has only 4, so the text stays "IN 05" but turns amber and the tooltip gives
    // the reason.
    engine.prepare (48000.0, 512, 4, 16);
    ch().input = -1;
    strip->refreshFromEngine();
    EXPECT_EQ (strip->inputButton.getButtonText(), "IN 05");
    EXPECT_EQ (strip->inputButton.findColour (juce::TextButton::textColourOffId), colour::amber);
    EXPECT_TRUE (strip->inputButton.getTooltip().startsWith ("Your interface has 4 inputs"));

    ch().noInput = true;
    strip->refreshFromEngine();
    EXPECT_EQ (strip->inputButton.getButtonText(), "NO IN");

    const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92 ");
    ch().stereo = true;
    // Direct outputs also count from 0: index 8 reads "9" in mono and, further down, "9-10" as a
    // stereo pair.
    ch().directOut = 8;
    ch().outWidth = cindral::OutWidth::mono;
    strip->refreshFromEngine();
    EXPECT_EQ (strip->routeButton.getButtonText(), arrow + "Main + 9 mono");
    EXPECT_EQ (strip->widthButton.getButtonText(), "STEREO");
    EXPECT_TRUE (strip->meterR.isVisible());

    ch().toMain = false;
    ch().outWidth = cindral::OutWidth::stereo;
    strip->refreshFromEngine();
    EXPECT_EQ (strip->routeButton.getButtonText(), arrow + "Out 9-10");
    EXPECT_EQ (strip->routeButton.findColour (juce::TextButton::textColourOffId), colour::greenText);

    // Main was switched off above, so removing the direct output leaves the channel with nowhere
    // to go, which is shown in amber.
    ch().directOut = -1;
    strip->refreshFromEngine();
    EXPECT_EQ (strip->routeButton.getButtonText(), "No output");
    EXPECT_EQ (strip->routeButton.findColour (juce::TextButton::textColourOffId), colour::amber);
}

TEST_F (StripFixture, DeskMixGreysFaderAndPan)
{
    // With no feed to Main and the direct output taken before the fader, moving the fader would
    // change nothing that is heard. The strip then disables fader and pan and shows "Desk" in
    // place of a level.
    ch().toMain = false;
    ch().directOut = 3;
    ch().directOutPre = true;
    strip->refreshFader();
    EXPECT_TRUE (strip->deskMixes);
    EXPECT_EQ (strip->faderValue.getText(), "Desk");
    EXPECT_FALSE (strip->fader.isEnabled());
    EXPECT_FALSE (strip->pan.isEnabled());
    // JUCE keeps a component's alpha in 8 bits, so 0.3 comes back slightly off and needs a
    // tolerance.
    EXPECT_NEAR (strip->fader.getAlpha(), 0.3f, 0.01f);

    // A post-fader aux bus that hears the channel makes the fader matter again.
    const int bus = engine.addAuxBus ("Stream", true, false);
    ASSERT_GE (bus, 0);
    ch().sends[(size_t) bus] = -20.0f;
    strip->refreshFader();
    EXPECT_FALSE (strip->deskMixes);
    EXPECT_TRUE (strip->fader.isEnabled());
    EXPECT_EQ (strip->faderValue.getText(), cindral::theme::formatDb (0.0f));
}

TEST_F (StripFixture, RefreshTouchesNothingUnchanged)
{
    addSlot (ch().chain, "EQ");
    // The first refresh may repaint because the slot is new, so it runs before the counts are
    // taken. The rounds after it must add no repaints.
    strip->refreshInserts();
    strip->updateMeter();
    auto slotRepaints = [&] { int n = 0; for (auto* v : strip->slots) n += v->repaints; return n; };
    const int slots = slotRepaints(), meter = strip->meterL.repaints;
    const auto fxText = strip->fxButton.getButtonText();
    for (int i = 0; i < 5; ++i)
    {
        strip->refreshInserts();
        strip->updateMeter();
    }
    EXPECT_EQ (slotRepaints(), slots);
    EXPECT_EQ (strip->meterL.repaints, meter);
    EXPECT_EQ (fxText, "ON");

    // Peaks are taken once: the atomic is cleared by the exchange.
    ch().peakLeft = 0.5f;
    strip->updateMeter();
    EXPECT_FLOAT_EQ (ch().peakLeft.load(), 0.0f);
    EXPECT_GT (strip->meterL.levelPx, 0);
    ch().peakRight = 0.5f;  // mono: the right peak is cleared all the same
    strip->updateMeter();
    EXPECT_FLOAT_EQ (ch().peakRight.load(), 0.0f);
}

TEST_F (StripFixture, FxSwitchTurnsTheChainOff)
{
    // The flag is inverted against the button: a click on "ON" sets fxOff to true and the text
    // becomes "OFF".
    auto& b = strip->fxButton;
    b.setBounds (0, 0, 30, 18);
    pressAndRelease (b, { 5.0f, 5.0f }, leftButton);
    EXPECT_TRUE (ch().chain.fxOff.load());
    EXPECT_EQ (b.getButtonText(), "OFF");
    EXPECT_EQ (actions.last(), "channelEdited 4");
}

// The owner rebuilds the strips when the width changes, deleting the strip
// whose button is being clicked. Run under AddressSanitizer this proves the
// click path touches nothing of the strip afterwards.
TEST_F (StripFixture, WidthClickThatDeletesTheStripIsSafe)
{
    actions.onStereoToggled = [this] { strip.reset(); };
    auto& b = strip->widthButton;
    pressAndRelease (b, { 3.0f, 3.0f }, leftButton);
    // Only the empty pointer and the recorded call are read from here on; b refers to a button
    // that was destroyed with the strip.
    EXPECT_EQ (strip, nullptr);
    EXPECT_EQ (actions.last(), "stereoToggled 4");
}
} // namespace
