/*
 * Checks which device inputs and outputs the channels occupy and what that leaves for the buses.
 * The fixture lays out one desk with shared, stereo, missing and moved routings, and the tables,
 * the free checks and busesGiveWay are held against it. The first three only answer questions,
 * while busesGiveWay clears bus routings in the engine, so its test also makes a second call.
 * Engine indexes start at 0, the numbers in the notes at 1.
 */
#include "model/ChannelOps.h"

#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

using namespace cindral::channelops;

namespace
{
struct ChannelUseTest : ::testing::Test
{
    /** 8 inputs and outputs; Vox on its own input and output 0, Gtr stereo on
        inputs 1-2 and outputs 2-3, Kick sharing input 1 with a two-wide output
        on 6-7, a channel without input, and Far on input 7 and output 7. */
    ChannelUseTest()
    {
        engine.prepare (48000.0, 512, 8, 8);
        engine.setChannelCount (6);
        // Right names the record of Gtr's right half. It must not turn up in a table, because both
        // places of the pair are listed as Gtr.
        const char* names[] = { "Vox", "Gtr", "Right", "Kick", "Off", "Far" };
        for (int n = 0; n < 6; ++n)
            ch (n).name = names[n];

        juce::String ignored;
        engine.setChannelStereo (1, true, ignored);
        ch (0).directOut = 0;
        ch (1).directOut = 2;
        ch (3).input = 1;
        ch (3).outWidth = OutWidth::stereo;
        ch (3).directOut = 6;
        ch (4).noInput = true;
        ch (4).directOut = 4;
        ch (5).input = 7;
        ch (5).directOut = 7;
    }

    cindral::Channel& ch (int n) { return *engine.channels[(size_t) n]; }

    cindral::AudioEngine engine;
};
} // namespace

TEST_F (ChannelUseTest, UsedTablesNameTheLowestChannelOnEachInputAndOutput)
{
    // Input 1 is read by Gtr and Kick and goes to Gtr, the lower index. Input 3 is empty because
    // Kick left it for input 1.
    EXPECT_EQ (inputsUsedByChannels (engine), juce::StringArray ({ "Vox", "Gtr", "Gtr", "", "", "", "", "Far" }));
    // Off hears nothing but still holds output 4. Output 7 is claimed by Kick's second leg and by
    // Far, and Kick has the lower index; once Kick is mono, Far appears there.
    EXPECT_EQ (outputsUsedByChannels (engine), juce::StringArray ({ "Vox", "", "Gtr", "Gtr", "Off", "", "Kick", "Kick" }));

    ch (3).outWidth = OutWidth::mono;
    ch (1).outWidth = OutWidth::mono;
    EXPECT_EQ (outputsUsedByChannels (engine), juce::StringArray ({ "Vox", "", "Gtr", "", "Off", "", "Kick", "Far" }))
        << "mono outputs cover one";
}

TEST_F (ChannelUseTest, WithoutADeviceThereAreNoInputsAndSixteenOutputs)
{
    engine.prepare (48000.0, 512, 0, 0);
    engine.setChannelCount (3);
    ch (1).directOut = 5;
    // This record is Gtr's right half and 20 lies past the sixteen outputs, so it may not add a
    // name on either count.
    ch (2).directOut = 20;

    EXPECT_TRUE (inputsUsedByChannels (engine).isEmpty());
    const auto outputs = outputsUsedByChannels (engine);
    ASSERT_EQ (outputs.size(), 16);
    EXPECT_EQ (outputs[0], "Vox");
    EXPECT_EQ (outputs[5], "Gtr");
    EXPECT_EQ (outputs[6], "Gtr") << "Gtr is stereo";
    EXPECT_EQ (outputs.joinIntoString (""), "VoxGtrGtr") << "nothing for output 20";
}

TEST_F (ChannelUseTest, ABusMayTakeOnlyWhatExistsAndNoChannelUses)
{
    struct Case { int first; bool stereo; bool input; bool output; };
    // The channels leave inputs 3 to 6 and outputs 1 and 5 free. Stereo needs both neighbours:
    // from 5 the inputs 5 and 6 are free, but output 6 is Kick's. -1 and 8 lie outside the eight
    // places.
    for (const auto c : { Case { 3, false, true, false },
                          Case { 5, false, true, true },
                          Case { 3, true, true, false },
                          Case { 2, false, false, false },
                          Case { 5, true, true, false },
                          Case { 6, true, false, false },
                          Case { 7, false, false, false },
                          Case { 8, false, false, false },
                          Case { -1, false, false, false },
                          Case { 1, false, false, true },
                          Case { 0, true, false, false } })
    {
        EXPECT_EQ (inputFreeForBus (engine, c.first, c.stereo), c.input) << c.first << (c.stereo ? " stereo" : " mono");
        EXPECT_EQ (outputFreeForBus (engine, c.first, c.stereo), c.output) << c.first << (c.stereo ? " stereo" : " mono");
    }
}

TEST_F (ChannelUseTest, BusesGiveWayToChannelsAndSayWhatTheyGaveUp)
{
    ch (3).input = -1;  // Kick on its own input 3
    auto& wedges = *engine.auxBus (engine.addAuxBus ("Wedges", false, true));
    wedges.input = 3;
    wedges.outLeft = 5;
    auto& iem = *engine.auxBus (engine.addAuxBus ("IEM", true, true));
    // Wedges uses output 5 too, which is no clash, as only channels make a bus give way. What
    // costs IEM its outputs is Kick on 6.
    iem.outLeft = 5;
    iem.outRight = 6;
    auto& stream = *engine.auxBus (engine.addAuxBus ("Stream", true, false));
    stream.input = 4;
    stream.outLeft = 4;
    stream.outRight = -1;
    auto& unused = *engine.auxBus (engine.addAuxBus ("Unused", false, false));
    // Input 0 is Vox's, so this bus would have to give it up if it were active.
    unused.input = 0;
    unused.active = false;

    const auto notes = busesGiveWay (engine);

    EXPECT_EQ (notes, juce::StringArray ({ "Main L/R: output 1 is now Vox's, so Main L/R goes nowhere",
                                           "Wedges: input 4 is now Kick's, so Wedges hears nothing",
                                           "IEM: output 7 is now Kick's, so IEM goes nowhere",
                                           "Stream: output 5 is now Off's, so Stream goes nowhere" }));
    EXPECT_EQ (engine.mainBus.outLeft.load(), -1);
    EXPECT_EQ (engine.mainBus.outRight.load(), -1);
    EXPECT_EQ (wedges.input.load(), -1);
    EXPECT_EQ (wedges.outLeft.load(), 5) << "a mono bus's output 5 is free";
    EXPECT_EQ (iem.outLeft.load(), -1) << "the right output clashed: both go";
    EXPECT_EQ (iem.outRight.load(), -1);
    EXPECT_EQ (stream.input.load(), 4) << "input 4 belongs to no channel";
    EXPECT_EQ (unused.input.load(), 0) << "a bus place not in use is left alone";
    EXPECT_TRUE (busesGiveWay (engine).isEmpty()) << "nothing left to give up";
}
