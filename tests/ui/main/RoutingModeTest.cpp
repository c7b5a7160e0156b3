// The routing-mode text and band decision, from plain channel records and
// from a real engine's atomics.

#include "engine/AudioEngine.h"
#include "ui/main/RoutingMode.h"

#include <gtest/gtest.h>

namespace
{
using cindral::ChannelRouting;
using cindral::routingModeOf;

// The escapes are UTF-8 bytes, so the literals must go through fromUTF8. A hex escape swallows
// every hex digit that follows it, and the space after \xb7 keeps the 1 out of it.
const auto oneToOneText = juce::String::fromUTF8 ("Plug-ins on a desk \xc2\xb7 1 to 1  \xe2\x96\xbe");
const auto mixText = juce::String::fromUTF8 ("Mix in Pondera  \xe2\x96\xbe");
const auto customText = juce::String::fromUTF8 ("Routing: custom  \xe2\x96\xbe");

// The values are positional and depend on the field order of ChannelRouting. In desk the pre-fader
// flag is on and Main is off; in mixed it is the other way round, with -1 for no direct out.
ChannelRouting desk (int i, int directOut) { return { i, false, false, true, directOut }; }
ChannelRouting mixed (int i) { return { i, false, true, false, -1 }; }

TEST (RoutingMode, TextsAndBand)
{
    // Takes the record by value, so the flag is set on a copy and the same desk or mixed record
    // can be used with and without it.
    auto rightHalf = [] (ChannelRouting c) { c.pairedRight = true; return c; };
    struct Case
    {
        const char* what;
        std::vector<ChannelRouting> channels;
        int mainInput;
        juce::String text;
        bool oneToOne;
    };
    // In these rows -2 means that Main takes the channels, and 3 is an input. A direct out of -1
    // counts as the channel's own output, so 0 to 0, 1 to 1 and 2 to -1 is still 1 to 1, while 1
    // to 5 makes the whole desk custom. With no channel left to count the answer is custom, not 1
    // to 1.
    const Case cases[] {
        { "no channels", {}, -2, customText, false },
        { "only right halves", { rightHalf (desk (0, 0)) }, -2, customText, false },
        { "all back on their own outputs", { desk (0, 0), desk (1, 1), desk (2, -1) }, -2, oneToOneText, true },
        { "a right half of any routing is skipped", { desk (0, 0), rightHalf (mixed (1)), desk (2, 2) }, -2, oneToOneText, true },
        { "one channel on another's output", { desk (0, 0), desk (1, 5) }, -2, customText, false },
        { "post-fader direct out", { desk (0, 0), { 1, false, false, false, 1 } }, -2, customText, false },
        { "all to Main, main from the channels", { mixed (0), mixed (1) }, -2, mixText, false },
        { "all to Main, main from an input", { mixed (0), mixed (1) }, 3, customText, false },
        { "to Main with a direct out as well", { mixed (0), { 1, false, true, false, 1 } }, -2, customText, false },
        { "half and half", { desk (0, 0), mixed (1) }, -2, customText, false },
    };
    for (const auto& c : cases)
    {
        const auto mode = routingModeOf (c.channels, c.mainInput);
        EXPECT_EQ (mode.text, c.text) << c.what;
        EXPECT_EQ (mode.oneToOne, c.oneToOne) << c.what;
        EXPECT_EQ (cindral::modeBandShown (mode, false), c.oneToOne) << c.what;
        EXPECT_FALSE (cindral::modeBandShown (mode, true)) << c.what << ": the user hid the band";
    }
}

TEST (RoutingMode, ReadsTheEngine)
{
    cindral::AudioEngine engine;
    engine.prepare (48000.0, 512, 4, 4);
    // The loop below reroutes exactly channels 0 to 3; with more in use, one left on Main would
    // turn the text into custom.
    ASSERT_EQ (engine.activeChannelCount.load(), 4);
    // A fresh engine mixes every channel to Main, and Main takes the channels.
    EXPECT_EQ (routingModeOf (cindral::channelRoutings (engine), engine.mainBus.input.load()).text, mixText);

    for (int i = 0; i < 4; ++i)
    {
        auto& c = *engine.channels[(size_t) i];
        c.toMain = false;
        c.directOutPre = true;
        c.directOut = -1;
    }
    // Records past the channels in use do not count.
    engine.channels[6]->toMain = true;
    // The records are read again because the earlier ones describe the engine before the loop.
    // Channel 6 lies past the four in use; if it were counted, its send to Main would give the
    // custom text.
    const auto mode = routingModeOf (cindral::channelRoutings (engine), engine.mainBus.input.load());
    EXPECT_EQ (mode.text, oneToOneText);
    EXPECT_TRUE (mode.oneToOne);

    // Output 0 is not channel 2's own, so one channel is enough to lose the 1 to 1 text.
    engine.channels[2]->directOut = 0;
    EXPECT_EQ (routingModeOf (cindral::channelRoutings (engine), -2).text, customText);
}

TEST (RoutingMode, ButtonAndBand)
{
    cindral::AudioEngine engine;
    engine.prepare (48000.0, 512, 2, 2);
    juce::TextButton button;
    juce::Component band;
    band.setVisible (false);

    // The result tells whether the band's visibility changed, not whether it is shown. Each call
    // starts from the band the previous one left, so the order of the steps matters.
    EXPECT_FALSE (cindral::applyRoutingMode (engine, button, band, false)) << "mixed: the band stays hidden";
    EXPECT_EQ (button.getButtonText(), mixText);

    for (int i = 0; i < 2; ++i)
    {
        // The direct out is left as the fresh engine has it, which already counts as the channel's
        // own output.
        engine.channels[(size_t) i]->toMain = false;
        engine.channels[(size_t) i]->directOutPre = true;
    }
    EXPECT_FALSE (cindral::applyRoutingMode (engine, button, band, true)) << "hidden by the user";
    EXPECT_EQ (button.getButtonText(), oneToOneText);
    EXPECT_FALSE (band.isVisible());

    EXPECT_TRUE (cindral::applyRoutingMode (engine, button, band, false));
    EXPECT_TRUE (band.isVisible());
    EXPECT_FALSE (cindral::applyRoutingMode (engine, button, band, false)) << "nothing changed: no new layout";

    // Channel 0 stays on its own output while channel 1 goes to Main: custom, so the band goes and
    // the call reports a change.
    engine.channels[1]->toMain = true;
    EXPECT_TRUE (cindral::applyRoutingMode (engine, button, band, false));
    EXPECT_FALSE (band.isVisible());
    EXPECT_EQ (button.getButtonText(), customText);
}
} // namespace
