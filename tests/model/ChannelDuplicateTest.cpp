/*
 * Checks that duplicateChannel puts the copy right after its source and returns the copy's index,
 * or -1 when it refuses. Inserting shifts the later channels up, so names, inputs and stored keys
 * are compared before and after to show that each still refers to the right channel. The fixture
 * prepares an engine with six named channels, which gives every position a recognisable name.
 */
#include "model/ChannelOps.h"

#include "engine/AudioEngine.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using cindral::channelops::duplicateChannel;

namespace
{
// The key is built from the channel's index, so it changes when the channel moves: Bass is keyFrom
// (5) before a copy of Kick and keyFrom (6) after it.
int keyFrom (int channel)
{
    return cindral::storedkey::encode (cindral::keysource::forChannel (channel), 0);
}

struct DuplicateTest : ::testing::Test
{
    DuplicateTest()
    {
        engine->prepare (48000.0, 512, 16, 16);
        engine->sandboxThirdParty = false;   // copies load in this process, where their parameters can be read
        engine->setChannelCount (6);
        const juce::StringArray names { "Vox", "Gtr", "Keys", "Kick", "Snare", "Bass" };
        for (int n = 0; n < names.size(); ++n)
            ch (n).name = names[n];
    }

    // Looks up by current index. After a duplicate, the same number can mean a different channel.
    cindral::Channel& ch (int n) { return *engine->channels[(size_t) n]; }

    juce::StringArray namesInUse()
    {
        juce::StringArray names;
        // Stops at the active count, so the list also shows how many channels are in use.
        for (int n = 0; n < engine->activeChannelCount.load(); ++n)
            names.add (ch (n).name);
        return names;
    }

    std::unique_ptr<cindral::AudioEngine> engine = std::make_unique<cindral::AudioEngine>();
    juce::String error;
};
} // namespace

TEST_F (DuplicateTest, TheCopyFollowsTheSourceWithItsOwnPluginsAndTheRightKeys)
{
    ch (3).faderDb = -7.0f;
    ch (3).sends[2] = -12.0f;
    ch (3).directOut = 3;
    ch (3).colour = 0xffeb9150;

    auto slot = model_test::makerPluginSlot();
    ASSERT_NE (slot->plugin, nullptr);
    // The address and the uid are taken before the slot is moved into the chain, as slot is null
    // from then on. The plug-in itself stays where it is, so the pointer can be compared later.
    auto* sourcePlugin = slot->plugin.get();
    ASSERT_TRUE (model_test::setParameter (*sourcePlugin, "Gain", 0.25f));
    slot->bypassed = true;
    // Keyed from Bass, which sits after the insertion point: the copy must
    // follow Bass to its new index like the source does.
    slot->keys = { keyFrom (5), keyFrom (0) };
    const auto sourceUid = slot->uid;
    ch (3).chain.addInsert (std::move (slot), -1);

    EXPECT_EQ (duplicateChannel (*engine, 3, error), 4);

    EXPECT_EQ (namesInUse(), juce::StringArray ({ "Vox", "Gtr", "Keys", "Kick", "Kick 2", "Snare", "Bass" }));
    // An input of -1 means the channel's own number. Copied unchanged, it would make channel 4
    // listen to input 4 instead of 3, and Bass, now at index 6, would hear 6 instead of 5.
    EXPECT_EQ (ch (3).input.load(), -1) << "the source still follows its own number";
    EXPECT_EQ (ch (4).input.load(), 3) << "the copy hears the source's device input";
    EXPECT_EQ (ch (6).effectiveInput(), 5) << "Bass kept its input when it moved";
    EXPECT_FLOAT_EQ (ch (4).faderDb.load(), -7.0f);
    EXPECT_FLOAT_EQ (ch (4).sends[2].load(), -12.0f);
    EXPECT_EQ (ch (4).colour, 0xffeb9150u);
    EXPECT_EQ (ch (3).directOut.load(), 3);
    EXPECT_EQ (ch (4).directOut.load(), -1) << "the copy never takes the source's direct output";

    ASSERT_EQ (ch (4).chain.getNumSlots(), 1);
    auto& copied = *ch (4).chain.getSlot (0);
    ASSERT_NE (copied.plugin, nullptr);
    EXPECT_NE (copied.plugin.get(), sourcePlugin);
    EXPECT_NE (copied.uid, sourceUid);
    EXPECT_TRUE (copied.bypassed.load());
    EXPECT_NEAR (model_test::getParameter (*copied.plugin, "Gain"), 0.25f, 1.0e-3f);
    // The key from Bass moves from 5 to 6 in source and copy alike, while the key from channel 0,
    // before the insertion point, stays the same.
    EXPECT_EQ (ch (3).chain.getSlot (0)->keys, (std::vector<int> { keyFrom (6), keyFrom (0) }));
    EXPECT_EQ (copied.keys, (std::vector<int> { keyFrom (6), keyFrom (0) }));
}

TEST_F (DuplicateTest, AStereoChannelIsCopiedAfterItsPairAsAPair)
{
    // Channel 1 takes channel 2 as its right side, so the copy can't go between them. It lands on
    // 3 and 4, the count goes from 6 to 8, and Kick moves from 3 to 5.
    ASSERT_TRUE (engine->setChannelStereo (1, true, error));
    ch (1).name = "Keys L/R";

    EXPECT_EQ (duplicateChannel (*engine, 1, error), 3);

    EXPECT_EQ (engine->activeChannelCount.load(), 8);
    EXPECT_TRUE (ch (1).stereo.load());
    EXPECT_TRUE (ch (2).pairedRight.load());
    EXPECT_TRUE (ch (3).stereo.load());
    EXPECT_TRUE (ch (4).pairedRight.load());
    EXPECT_EQ (ch (3).name, "Keys L/R 2");
    EXPECT_EQ (ch (3).effectiveInput(), 1);
    EXPECT_EQ (ch (5).name, "Kick");
}

TEST_F (DuplicateTest, APluginThatCannotLoadAgainIsLeftOutOfTheCopy)
{
    // The offline slot comes first, so leaving it out shifts the rest: slot 1 of the source is
    // slot 0 of the copy.
    ch (2).chain.addInsert (model_test::offlineSlot ("aaaaaaaaaaaa", "Gone Delay", "Other Maker", {}), -1);
    ch (2).chain.addInsert (model_test::makerPluginSlot(), -1);

    EXPECT_EQ (duplicateChannel (*engine, 2, error), 3);

    EXPECT_EQ (ch (2).chain.getNumSlots(), 2) << "the source keeps both";
    ASSERT_EQ (ch (3).chain.getNumSlots(), 1);
    EXPECT_NE (ch (3).chain.getSlot (0)->plugin, nullptr);
}

TEST_F (DuplicateTest, RefusalsChangeNothing)
{
    // With six channels the last index is 5, so 6 is the first one outside.
    EXPECT_EQ (duplicateChannel (*engine, 6, error), -1);
    EXPECT_EQ (duplicateChannel (*engine, -1, error), -1);
    EXPECT_TRUE (error.isEmpty()) << "an index outside the channels has no sentence";

    // Index 0 is valid, so only the full channel count can cause this refusal, and this one does
    // set a message.
    engine->setChannelCount (128);
    EXPECT_EQ (duplicateChannel (*engine, 0, error), -1);
    EXPECT_EQ (error, "Pondera has room for 128 channels.");
    EXPECT_EQ (engine->activeChannelCount.load(), 128);
    // Had a copy of channel 0 been inserted, Gtr would now be at index 2.
    EXPECT_EQ (ch (1).name, "Gtr");
}
