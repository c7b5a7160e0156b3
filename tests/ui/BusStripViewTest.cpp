/*
 * Checks that an aux bus strip and its engine bus stay in step in both directions. Some tests
 * write the bus fields, call refreshFromEngine and read the button texts and colours back; others
 * drive the strip's own controls and look for the new value in the bus and for a line in the
 * recording actions. The engine must be prepared and the bus added before the strip is built,
 * because the strip takes the bus index.
 */
#include "ui/BusStripView.h"

#include "tests/ui/MixerTestSupport.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using cindral::BusStripView;
using namespace mixer_test;
namespace colour = cindral::theme::colour;

class BusFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        engine.prepare (48000.0, 512, 8, 16);
        index = engine.addAuxBus ("Wedge", true, true);
        ASSERT_GE (index, 0);
        strip = std::make_unique<BusStripView> (engine, index, actions);
        strip->setBounds (0, 0, 110, 720);
    }

    cindral::Bus& bus() { return *engine.auxBuses[(size_t) index]; }

    void click (juce::Button& b)
    {
        b.setBounds (0, 0, 30, 20);
        pressAndRelease (b, { 5.0f, 5.0f }, leftButton);
    }

    cindral::AudioEngine engine;
    RecordingActions actions { engine };
    int index = -1;
    // Declared last so that it is destroyed first, while the engine and actions it was built with
    // still exist.
    std::unique_ptr<BusStripView> strip;
};

TEST_F (BusFixture, OutputAndInputTexts)
{
    const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92 ");
    struct Case { bool group; int left, right; const char* text; bool routed; };
    // Output numbers count from 0 in the bus and from 1 on the button, so 2 and 3 read "3-4". A
    // pair that isn't adjacent gets a slash: 2 and 6 read "3/7". A group without outputs still
    // reaches Main and so counts as routed.
    const Case cases[] {
        { false, -1, -1, "No out", false },
        { false, 2, 3, "Out 3-4", true },
        { true, -1, -1, "Main", true },
        { true, 2, 3, "Main + Out 3-4", true },
        { true, 2, 6, "Main + Out 3/7", true },
    };
    for (const auto& c : cases)
    {
        bus().group = c.group;
        bus().outLeft = c.left;
        bus().outRight = c.right;
        strip->refreshFromEngine();
        const juce::String expected = c.routed ? arrow + c.text : juce::String (c.text);
        EXPECT_EQ (strip->outButton.getButtonText(), expected) << c.text;
        EXPECT_EQ (strip->outButton.findColour (juce::TextButton::textColourOffId), c.routed ? colour::text : colour::amber) << c.text;
    }

    struct InCase { int input; bool stereo; const char* text; juce::Colour c; };
    // Input -2 means fed by sends and -1 means none; only the latter is amber. A stereo bus names
    // the pair from its first input, so 4 reads "In 5-6".
    for (const auto& c : { InCase { -2, true, "Sends", colour::text }, InCase { -1, true, "No in", colour::amber },
                           InCase { 4, true, "In 5-6", colour::brassHi }, InCase { 4, false, "In 5", colour::brassHi } })
    {
        bus().input = c.input;
        bus().stereo = c.stereo;
        strip->refreshFromEngine();
        EXPECT_EQ (strip->inButton.getButtonText(), c.text);
        EXPECT_EQ (strip->inButton.findColour (juce::TextButton::textColourOffId), c.c) << c.text;
    }
}

TEST_F (BusFixture, FaderAndSwitchesReport)
{
    strip->faderValue.onEdit ("-3");
    EXPECT_FLOAT_EQ (bus().faderDb.load(), -3.0f);
    EXPECT_EQ (actions.last(), "busFaderMoved " + juce::String (index) + " -3.00");

    // Minus infinity is stored as the finite floor of -60 dB.
    strip->faderValue.onEdit ("-inf");
    EXPECT_FLOAT_EQ (bus().faderDb.load(), -60.0f);
    EXPECT_EQ (strip->faderValue.getText(), juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e"));

    // Text that isn't a level must leave the floor from the previous edit in place.
    strip->faderValue.onEdit ("nonsense");
    EXPECT_FLOAT_EQ (bus().faderDb.load(), -60.0f);

    click (strip->fxButton);
    EXPECT_TRUE (bus().chain.fxOff.load());
    EXPECT_EQ (actions.last(), "busSwitched " + juce::String (index) + " fx");
    click (strip->muteButton);
    EXPECT_TRUE (bus().mute.load());
    EXPECT_EQ (actions.last(), "busSwitched " + juce::String (index) + " mute");
}

TEST_F (BusFixture, HeaderClicksSelectOrOpenTheMenu)
{
    strip->mouseDown (mouseAt (*strip, { 40.0f, 20.0f }, rightButton));
    EXPECT_EQ (actions.last(), "showBusMenu " + juce::String (index));
    // Comparing the call count proves that nothing was reported; last() alone would still show the
    // earlier menu call.
    const auto count = actions.calls.size();
    strip->mouseDown (mouseAt (*strip, { 40.0f, 500.0f }, rightButton));
    EXPECT_EQ (actions.calls.size(), count) << "a pop-up click below the header is the catcher's";
    strip->mouseDown (mouseAt (*strip, { 40.0f, 500.0f }, leftButton));
    EXPECT_EQ (actions.last(), "selectBus " + juce::String (index));
}
} // namespace
