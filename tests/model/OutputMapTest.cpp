// The output map over a real engine whose routing fields are set directly,
// the way a restored session leaves them.

#include "model/OutputMap.h"

#include "engine/AudioEngine.h"
#include "tests/common/ChangeCounter.h"

#include <gtest/gtest.h>

using namespace cindral;
using outputs::Source;

namespace
{

/** Main on 0/1, a stereo bus "IEM 1" on 2/3, mono channel 4 "Pastor" on 2,
    eight channels in use and eight device outputs. */
struct ExampleDesk : ::testing::Test
{
    ExampleDesk()
    {
        // Set by hand because no device is prepared. Left at 0 it would mean no device, and then
        // sixteen outputs are accepted.
        engine.numOutputs = 8;
        engine.channelCount = 8;
        // Decides which records are looked at. The engine has more of them, and one test routes
        // number 20 to show that it is left out.
        engine.activeChannelCount = 8;

        auto& bus = *engine.auxBus (0);
        bus.name = "IEM 1";
        bus.stereo = true;
        bus.outLeft = 2;
        bus.outRight = 3;
        bus.active = true;

        pastor().name = "Pastor";
        pastor().directOut = 2;
    }

    Channel& channel (int index) { return *engine.channels[(size_t) index]; }
    Channel& pastor() { return channel (4); }

    /** The feeds of an output as their names, in listing order. */
    juce::String namesOn (int output)
    {
        juce::StringArray names;
        // Going through both on and name puts the order of the feeds and their L or R endings into
        // one string; an output without feeds gives an empty one.
        for (const auto& source : outputs::on (engine, output))
            names.add (outputs::name (engine, source));
        return names.joinIntoString (", ");
    }

    AudioEngine engine;
};
} // namespace

TEST_F (ExampleDesk, AnOutputListsTheBusLegThenTheChannelWithTheirNames)
{
    const auto feeds = outputs::on (engine, 2);
    ASSERT_EQ (feeds.size(), 2);
    // The bus comes before the channel. Side 0 is the left leg and 1 the right, and mono Pastor is
    // named without a letter.
    EXPECT_EQ (feeds[0].kind, Source::auxBus);
    EXPECT_EQ (feeds[0].index, 0);
    EXPECT_EQ (feeds[0].side, 0);
    EXPECT_EQ (feeds[1].kind, Source::channel);
    EXPECT_EQ (feeds[1].index, 4);
    EXPECT_EQ (namesOn (2), "IEM 1 L, Pastor");
    EXPECT_EQ (namesOn (0), "Main L");
    EXPECT_EQ (namesOn (1), "Main R");
    EXPECT_EQ (namesOn (3), "IEM 1 R");
    EXPECT_EQ (namesOn (5), "");
}

TEST_F (ExampleDesk, AssigningAChannelTakesOnlyTheBusLegItSharedOff)
{
    testing_support::ChangeCounter changes (engine);
    // Pastor is already on output 2, so its own field keeps its value and the effect is on the
    // feed beside it. Bus legs are cleared singly, which is why the right one stays on 3.
    outputs::assign (engine, 2, { Source::channel, 4, 0 });

    EXPECT_EQ (engine.auxBus (0)->outLeft.load(), -1);
    EXPECT_EQ (engine.auxBus (0)->outRight.load(), 3);
    EXPECT_EQ (pastor().directOut.load(), 2);
    EXPECT_EQ (namesOn (2), "Pastor");
    EXPECT_EQ (changes.delivered(), 1);
}

TEST_F (ExampleDesk, APairedChannelTakesTheWholeEvenPairAndListsItsRightLeg)
{
    channel (6).name = "Keys";
    channel (6).outWidth = OutWidth::stereo;
    channel (1).directOut = 4;
    // Leaves the bus with its left leg on 2, off the pair, and its right leg on 5, within it.
    engine.auxBus (0)->outRight = 5;

    // A two-wide channel starts on an even output, so asking for 5 puts it on 4 with its right leg
    // on 5. Channel 1 has to leave 4 as well, although only 5 was named.
    outputs::assign (engine, 5, { Source::channel, 6, 0 });

    EXPECT_EQ (channel (6).directOut.load(), 4);
    EXPECT_EQ (channel (1).directOut.load(), -1);
    EXPECT_EQ (engine.auxBus (0)->outRight.load(), -1);
    EXPECT_EQ (engine.auxBus (0)->outLeft.load(), 2) << "the bus's other leg was not on the pair";

    const auto feeds = outputs::on (engine, 5);
    ASSERT_EQ (feeds.size(), 1);
    EXPECT_EQ (feeds[0].side, 1);
    EXPECT_EQ (namesOn (4), "Keys L");
    EXPECT_EQ (namesOn (5), "Keys R");
}

TEST_F (ExampleDesk, AStereoChannelFollowingItsInputsHasAPairedDirectOutput)
{
    channel (2).name = "Choir";
    channel (2).stereo = true;
    channel (3).pairedRight = true;
    // outWidth keeps its default here, so the width follows the inputs: the stereo pair on 2 and 3
    // feeds outputs 6 and 7.
    channel (2).directOut = 6;

    EXPECT_EQ (namesOn (6), "Choir L");
    EXPECT_EQ (namesOn (7), "Choir R");

    channel (2).outWidth = OutWidth::mono;
    EXPECT_EQ (namesOn (6), "Choir") << "a stereo channel summed to mono feeds one output";
    EXPECT_EQ (namesOn (7), "");
}

TEST_F (ExampleDesk, MovingOneMainLegLeavesTheOtherWhereItWas)
{
    // The main mix needs no index, so -1 fills that place, and side 0 picks its left leg. That leg
    // goes from 0 to 3, which pushes the bus's right leg off and leaves output 0 empty.
    outputs::assign (engine, 3, { Source::mainMix, -1, 0 });

    EXPECT_EQ (engine.mainBus.outLeft.load(), 3);
    EXPECT_EQ (engine.mainBus.outRight.load(), 1);
    EXPECT_EQ (engine.auxBus (0)->outRight.load(), -1);
    EXPECT_EQ (namesOn (3), "Main L");
    EXPECT_EQ (namesOn (0), "");
}

TEST_F (ExampleDesk, AMonoBusAskedForItsRightSideMovesItsOnlyLeg)
{
    auto& wedge = *engine.auxBus (1);
    wedge.name = "Wedge 1";
    wedge.stereo = false;
    wedge.outLeft = -1;
    wedge.outRight = 6;    // left over from when it was stereo; a mono bus never feeds it
    wedge.active = true;

    EXPECT_EQ (namesOn (6), "");
    // Side 1 is asked for, but a mono bus feeds through outLeft alone. That field gets the 7, and
    // the 6 in outRight stays as it was.
    outputs::assign (engine, 7, { Source::auxBus, 1, 1 });

    EXPECT_EQ (wedge.outLeft.load(), 7);
    EXPECT_EQ (wedge.outRight.load(), 6);
    EXPECT_EQ (namesOn (7), "Wedge 1");
}

TEST_F (ExampleDesk, NothingClearsEveryFeedOfTheOutput)
{
    testing_support::ChangeCounter changes (engine);
    // An empty Source stands for nothing, so the feeds go and none takes their place. Two are
    // cleared, the bus's left leg and Pastor, yet listeners hear of one change.
    outputs::assign (engine, 2, {});

    EXPECT_TRUE (outputs::on (engine, 2).isEmpty());
    EXPECT_EQ (pastor().directOut.load(), -1);
    EXPECT_EQ (engine.auxBus (0)->outRight.load(), 3);
    EXPECT_EQ (outputs::name (engine, {}), "Nothing");
    EXPECT_EQ (changes.delivered(), 1);
}

TEST_F (ExampleDesk, OutputsBeyondTheDeviceAreRefusedAndWithoutADeviceSixteenAreAccepted)
{
    struct Case { int deviceOutputs; int output; bool accepted; };
    // The last accepted output is one below the count: 7 on a device with 8, and 15 of the sixteen
    // allowed when there is no device.
    const Case cases[] {
        { 8, 7, true }, { 8, 8, false }, { 8, -1, false },
        { 0, 15, true }, { 0, 16, false }, { 0, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("outputs " + juce::String (c.deviceOutputs) + ", assign to " + juce::String (c.output));
        engine.numOutputs = c.deviceOutputs;
        // Put back in every round, because an accepted case moves it and a refused one is
        // recognised by the 2 still being there. The counter is created afterwards, so it sees
        // only the assign.
        pastor().directOut = 2;

        testing_support::ChangeCounter changes (engine);
        outputs::assign (engine, c.output, { Source::channel, 4, 0 });
        EXPECT_EQ (pastor().directOut.load(), c.accepted ? c.output : 2);
        EXPECT_EQ (changes.delivered(), c.accepted ? 1 : 0);
    }
}

TEST_F (ExampleDesk, TheRightHalfOfAnInputPairAndChannelsNotInUseAreNeverListed)
{
    channel (5).name = "Hidden";
    channel (5).directOut = 2;
    // As a right half this record belongs to the channel before it, Pastor, whose own direct
    // output is switched off below. Its leftover 2 must therefore count for nothing.
    channel (5).pairedRight = true;
    pastor().stereo = true;
    pastor().directOut = -1;

    channel (20).directOut = 2;   // beyond the eight channels in use

    EXPECT_EQ (namesOn (2), "IEM 1 L");
}

TEST_F (ExampleDesk, InactiveBusesFeedNothing)
{
    auto& spare = *engine.auxBus (3);
    // These are the main mix's outputs, so a listed spare bus would show as a second name on
    // output 0.
    spare.outLeft = 0;
    spare.outRight = 1;
    spare.active = false;

    EXPECT_EQ (namesOn (0), "Main L");
}
