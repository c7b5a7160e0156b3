// Channels in use, stereo pairs, output widths and aux bus places.

#include "engine/AudioEngine.h"
#include "tests/common/ChangeCounter.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (Layout, ChannelCountClampsAndZeroFollowsTheDevice)
{
    AudioEngine engine;
    engine.prepare (48000.0, 256, 24, 8);

    struct Case { int requested, stored, inUse; };
    // The device brings 24 inputs. A stored 0 follows it, and -5 is stored as 0 too. A fixed count
    // is not held to the device: 300 is cut to 128 and all 128 are in use, although only 24 have
    // an input behind them.
    for (auto c : { Case { 0, 0, 24 }, Case { -5, 0, 24 }, Case { 300, 128, 128 }, Case { 12, 12, 12 } })
    {
        engine.setChannelCount (c.requested);
        EXPECT_EQ (engine.channelCount.load(), c.stored) << c.requested;
        EXPECT_EQ (engine.activeChannelCount.load(), c.inUse) << c.requested;
    }

    engine.setChannelCount (0);
    // The stored 0 is worked out afresh on prepare, so a device with 16 inputs changes the count
    // without another setChannelCount.
    engine.prepare (48000.0, 256, 16, 8);
    EXPECT_EQ (engine.activeChannelCount.load(), 16) << "a count of 0 keeps following the device";
}

TEST (Layout, PairingRefusalsNameTheChannel)
{
    AudioEngine engine;
    testing_support::ChangeCounter changes (engine);
    juce::String error;

    // Channel 127 is the last of 128, so it has no right-hand neighbour to pair with.
    engine.channels[127]->name = "Last";
    EXPECT_FALSE (engine.setChannelStereo (127, true, error));
    EXPECT_EQ (error, "There's no next input to pair Last with.");

    // This makes channel 3 the right half of 2, so channel 3 cannot start a pair of its own even
    // though channel 4 is still free.
    ASSERT_TRUE (engine.setChannelStereo (2, true, error));
    engine.channels[3]->name = "Keys R";
    error.clear();
    EXPECT_FALSE (engine.setChannelStereo (3, true, error)) << "a right half cannot pair";
    EXPECT_EQ (error, "There's no next input to pair Keys R with.");

    // Channel 5 now leads the pair 5 and 6. Pairing 4 would need 5 as its right half, so it is
    // refused, and the refusal must leave the flags of both channels as they were.
    ASSERT_TRUE (engine.setChannelStereo (5, true, error));
    engine.channels[5]->name = "Guitars";
    error.clear();
    EXPECT_FALSE (engine.setChannelStereo (4, true, error));
    EXPECT_EQ (error, "Guitars is already stereo. Make it mono first.");
    EXPECT_FALSE (engine.channels[4]->stereo.load());
    EXPECT_FALSE (engine.channels[5]->pairedRight.load());

    EXPECT_FALSE (engine.setChannelStereo (128, true, error));
    EXPECT_FALSE (engine.setChannelStereo (-1, true, error));
    // Drops the messages from the pairings above, so the next take counts the repeated call alone.
    changes.take();

    error.clear();
    EXPECT_TRUE (engine.setChannelStereo (2, true, error)) << "already stereo";
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (changes.take(), 0) << "no change, no message";
}

TEST (Layout, PairingSetsTheRightHalfAndWidthAndSplittingKeepsAWideOutput)
{
    AudioEngine engine;
    juce::String error;

    ASSERT_TRUE (engine.setChannelStereo (0, true, error));
    EXPECT_TRUE (engine.channels[0]->stereo.load());
    EXPECT_TRUE (engine.channels[1]->pairedRight.load());
    EXPECT_EQ (engine.channels[0]->chain.busChannels.load(), 2);

    ASSERT_TRUE (engine.setChannelStereo (0, false, error));
    EXPECT_FALSE (engine.channels[1]->pairedRight.load());
    EXPECT_EQ (engine.channels[0]->chain.busChannels.load(), 1);

    // A chain is two wide when its channel is a pair or its output is stereo. With the output made
    // stereo first, splitting the pair removes just one of the two reasons, so the width stays 2
    // instead of going back to 1 as it did above.
    engine.setChannelOutputWidth (0, OutWidth::stereo);
    ASSERT_TRUE (engine.setChannelStereo (0, true, error));
    ASSERT_TRUE (engine.setChannelStereo (0, false, error));
    EXPECT_EQ (engine.channels[0]->chain.busChannels.load(), 2) << "a stereo output keeps its chain wide";
}

TEST (Layout, PairingForgetsKeysFromTheNextChannelForGood)
{
    AudioEngine engine;
    juce::String error;
    auto* chain = engine.chainFor (chainid::forAuxBus (0));
    chain->addInsert (std::make_unique<InsertSlot>(), -1);
    // Channel 5 is about to become a right half, so its key has to go, and it is stored in encoded
    // form here to show that this form is recognised too. The keys on either side, channels 4 and
    // 6, must survive in their order.
    chain->getSlot (0)->keys = { keysource::forChannel (4), storedkey::encode (keysource::forChannel (5), 1),
                                 keysource::forChannel (6) };

    ASSERT_TRUE (engine.setChannelStereo (4, true, error));
    EXPECT_EQ (chain->getSlot (0)->keys, (std::vector<int> { keysource::forChannel (4), keysource::forChannel (6) }));

    ASSERT_TRUE (engine.setChannelStereo (4, false, error));
    EXPECT_EQ (chain->getSlot (0)->keys.size(), 2u) << "splitting does not bring them back";
}

TEST (Layout, StereoOutputMovesTheDirectOutputOntoAPair)
{
    struct Case { int outputs, directOut, expected; };
    // A stereo direct output starts on an even index, so 5 moves down to 4 and 7 to 6. With 7
    // outputs, index 6 has no partner at 7 and the direct output is switched off as -1; one that
    // was already off stays off.
    for (auto c : { Case { 8, 4, 4 }, Case { 8, 5, 4 }, Case { 8, 7, 6 }, Case { 7, 6, -1 }, Case { 8, -1, -1 } })
    {
        AudioEngine engine;
        engine.prepare (48000.0, 256, 8, c.outputs);
        engine.channels[2]->directOut = c.directOut;
        engine.setChannelOutputWidth (2, OutWidth::stereo);
        EXPECT_EQ (engine.channels[2]->directOut.load(), c.expected) << c.outputs << " outputs, " << c.directOut;
    }
}

TEST (Layout, OutputWidthClampsSetsTheChainAndAlwaysAnnounces)
{
    AudioEngine engine;
    testing_support::ChangeCounter changes (engine);
    auto& ch = *engine.channels[3];

    struct Case { int requested, stored, chainWidth; };
    // The second case asks for the width already stored, to show that a message goes out even
    // then. Widths 0 and 1 differ as stored but both give a chain one channel wide.
    for (auto c : { Case { 5, 2, 2 }, Case { 2, 2, 2 }, Case { -1, 0, 1 }, Case { 1, 1, 1 } })
    {
        changes.take();
        engine.setChannelOutputWidth (3, outWidthFromNumber (c.requested));
        EXPECT_EQ (storedNumber (ch.outWidth.load()), c.stored) << c.requested;
        EXPECT_EQ (ch.chain.busChannels.load(), c.chainWidth) << c.requested;
        EXPECT_EQ (changes.take(), 1) << "a message even when nothing changed";
    }

    // Channel 128 is past the last one, so the call does nothing and, unlike a repeated width,
    // sends no message.
    engine.setChannelOutputWidth (128, OutWidth::stereo);
    EXPECT_EQ (changes.take(), 0);
}

TEST (Layout, AuxBusPlacesFillInOrderAndComeBackFresh)
{
    AudioEngine engine;
    for (int b = 0; b < numAuxBuses; ++b)
        EXPECT_EQ (engine.addAuxBus ("Mix " + juce::String (b), b % 2 == 0, true), b);
    // With each place taken there is no index to give, so the result is -1.
    EXPECT_EQ (engine.addAuxBus ("Ninth", true, true), -1);

    // A place keeps its bus object, so this same reference is read after the removal and again
    // after the reuse.
    auto& bus = *engine.auxBus (2);
    // Each setting is moved away from what a new bus starts with, so the checks after the reuse
    // prove a reset.
    bus.outLeft = 4;
    bus.outRight = 5;
    bus.faderDb = -12.0f;
    bus.mute = true;
    bus.input = 3;
    bus.chain.fxOff = true;
    bus.chain.addInsert (std::make_unique<InsertSlot>(), -1);
    engine.channels[7]->sends[2] = -3.0f;
    engine.channels[7]->group = groupOnAux (2);
    // Channel 8 and the key from bus 1 are the controls: removing bus 2 must leave them alone.
    engine.channels[8]->group = groupOnAux (1);
    engine.chainFor (chainid::mainBus)->addInsert (std::make_unique<InsertSlot>(), -1);
    engine.chainFor (chainid::mainBus)->getSlot (0)->keys = { keysource::forAuxBus (2), keysource::forAuxBus (1) };

    // Whatever refers to place 2 has to let go of it now, or a later bus in the same place would
    // inherit its sends, group members and keys. The send drops to -60 dB, the channel returns to
    // main and the key is erased.
    engine.removeAuxBus (2);
    EXPECT_FALSE (bus.active.load());
    EXPECT_EQ (bus.chain.getNumSlots(), 0);
    EXPECT_EQ (engine.channels[7]->sends[2].load(), -60.0f);
    EXPECT_EQ (engine.channels[7]->group.load(), ChannelGroup::main);
    EXPECT_EQ (engine.channels[8]->group.load(), groupOnAux (1));
    EXPECT_EQ (engine.chainFor (chainid::mainBus)->getSlot (0)->keys, std::vector<int> { keysource::forAuxBus (1) });

    engine.channels[7]->sends[2] = -3.0f;  // a send left on a free place is reset on reuse
    // Place 2 is the one free index, so it is handed out again and the other buses keep their
    // numbers.
    EXPECT_EQ (engine.addAuxBus ("Stream", true, false), 2);
    EXPECT_EQ (bus.name, "Stream");
    EXPECT_EQ (bus.outLeft.load(), -1);
    EXPECT_EQ (bus.outRight.load(), -1);
    EXPECT_EQ (bus.faderDb.load(), 0.0f);
    EXPECT_FALSE (bus.mute.load());
    EXPECT_EQ (bus.input.load(), -2);
    EXPECT_FALSE (bus.chain.fxOff.load());
    EXPECT_FALSE (bus.preFader.load());
    // All channels are checked, not just 7, since a new bus must start with no channel sending to
    // it.
    for (auto& channel : engine.channels)
        EXPECT_EQ (channel->sends[2].load(), -60.0f);
}

TEST (Layout, EndingGroupModeReturnsOnlyItsChannelsToMain)
{
    AudioEngine engine;
    engine.addAuxBus ("Drums", false, false);
    engine.addAuxBus ("Vocals", false, false);
    // Both buses were added as mono; turning on group mode is what makes them stereo.
    engine.setBusGroup (0, true);
    engine.setBusGroup (1, true);
    EXPECT_TRUE (engine.auxBus (0)->stereo.load()) << "a group is stereo";

    // The members of the two groups are interleaved, so ending group 1 has to pick out channels 0
    // and 2 and pass over channel 1, which belongs to group 0.
    engine.channels[0]->group = groupOnAux (1);
    engine.channels[1]->group = groupOnAux (0);
    engine.channels[2]->group = groupOnAux (1);
    engine.setBusGroup (1, false);
    EXPECT_FALSE (engine.auxBus (1)->group.load());
    EXPECT_EQ (engine.channels[0]->group.load(), ChannelGroup::main);
    EXPECT_EQ (engine.channels[1]->group.load(), groupOnAux (0));
    EXPECT_EQ (engine.channels[2]->group.load(), ChannelGroup::main);
}
