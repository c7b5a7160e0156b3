/*
 * Runs insertChannel and removeChannels on a prepared engine and checks that whatever names a
 * channel by index is renumbered with it: keys stored in insert slots, the channel lists of user
 * keys and the entries of scenes. A test starts from a desk made by makeDesk, adds references
 * where it needs them, runs the operation and reads the engine back. An input of -1 means that a
 * channel follows its own index, so a moved channel needs its old input as an explicit number.
 * Tests that replace the engine do so before adding slots, which belong to the engine's channels.
 */
#include "model/ChannelOps.h"

#include "engine/AudioEngine.h"
#include "model/SceneManager.h"
#include "model/UserKeys.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using cindral::channelops::insertChannel;
using cindral::channelops::removeChannels;

namespace
{
const juce::StringArray deskNames { "Vox", "Gtr", "Keys", "Kick", "Snare", "Bass", "Pads", "Choir" };

int keyFrom (int channel, int flags = 0)
{
    return cindral::storedkey::encode (cindral::keysource::forChannel (channel), flags);
}

/** An engine with 16 device inputs and outputs and `count` named channels. */
std::unique_ptr<cindral::AudioEngine> makeDesk (int count, int inputs = 16, int outputs = 16)
{
    auto engine = std::make_unique<cindral::AudioEngine>();
    engine->prepare (48000.0, 512, inputs, outputs);
    engine->setChannelCount (count);
    // All eight names are written whatever the count is. On a desk of 6 the records 6 and 7 are
    // already Pads and Choir, so a shift that fails to overwrite a record shows up by name.
    for (int n = 0; n < deskNames.size(); ++n)
        engine->channels[(size_t) n]->name = deskNames[n];
    return engine;
}

struct ChannelOpsTest : ::testing::Test
{
    cindral::Channel& ch (int n) { return *engine->channels[(size_t) n]; }

    cindral::InsertSlot& addSlot (int channel, const juce::String& uid, std::vector<int> keys = {})
    {
        auto slot = model_test::offlineSlot (uid, "Delay " + uid, "Other Maker", {});
        slot->keys = std::move (keys);
        // Taken before the move, which leaves the pointer null. The chain then owns the slot, but
        // the object keeps its address, so a test can read its keys afterwards for as long as the
        // slot lives.
        auto& raw = *slot;
        ch (channel).chain.addInsert (std::move (slot), -1);
        return raw;
    }

    juce::StringArray namesInUse()
    {
        juce::StringArray names;
        for (int n = 0; n < engine->activeChannelCount.load(); ++n)
            names.add (ch (n).name);
        return names;
    }

    // Gives the indexes in the order the scene stores them, skipping children of other types. The
    // scene must exist, since the result of getScene is used unchecked.
    std::vector<int> sceneChannels (int scene)
    {
        std::vector<int> indexes;
        for (const auto& entry : engine->sceneManager.getScene (scene)->mix)
            if (entry.hasType ("Ch"))
                indexes.push_back (entry.getProperty ("index"));
        return indexes;
    }

    std::unique_ptr<cindral::AudioEngine> engine = makeDesk (6);
    juce::String error;
};
} // namespace

TEST_F (ChannelOpsTest, InsertingInTheMiddleMovesLaterChannelsAndEveryReferenceToThem)
{
    ch (3).faderDb = -5.0f;
    ch (4).pan = 0.5f;
    ch (5).input = 9;
    auto plugin = model_test::testPluginSlot();
    ASSERT_NE (plugin->plugin, nullptr);
    auto* instance = plugin->plugin.get();
    ch (4).chain.addInsert (std::move (plugin), -1);

    // These two keys hold small numbers as well, and device input 3 even equals the insert
    // position. They must come through unchanged, because only channel sources are renumbered.
    const int auxKey = cindral::storedkey::encode (cindral::keysource::forAuxBus (0), 0);
    const int inputKey = cindral::storedkey::encode (cindral::keysource::forDeviceInput (3), 0);
    auto& keyed = addSlot (0, "aaaaaaaaaaaa", { keyFrom (4, 1), keyFrom (2), auxKey, inputKey });
    engine->userKeys.keys[0].channels = { 1, 5 };
    engine->userKeys.keys[1].channels = { 3, 4 };
    engine->sceneManager.add ("Verse");

    // Channels 3, 4 and 5 become 4, 5 and 6, so a channel reference goes up by one from 3 onwards:
    // user key { 1, 5 } becomes { 1, 6 }, and the key from 4 becomes one from 5 with its flag
    // kept.
    EXPECT_EQ (insertChannel (*engine, 3, false, error), 3);

    EXPECT_EQ (namesInUse(), juce::StringArray ({ "Vox", "Gtr", "Keys", "Input 6", "Kick", "Snare", "Bass" }))
        << "the new channel takes the lowest input no channel reads (3, 4 and 9 moved with theirs)";
    EXPECT_EQ (engine->channelCount.load(), 7);
    // Vox, Gtr and Keys read inputs 0 to 2, Kick and Snare 3 and 4, and Bass 9, so 5 is the first
    // one left. The name counts from 1, hence Input 6.
    EXPECT_EQ (ch (3).input.load(), 5);
    EXPECT_FLOAT_EQ (ch (3).faderDb.load(), 0.0f);
    EXPECT_EQ (ch (3).chain.getNumSlots(), 0);

    EXPECT_FLOAT_EQ (ch (4).faderDb.load(), -5.0f);
    EXPECT_EQ (ch (4).input.load(), 3) << "a channel that followed its index keeps its device input";
    EXPECT_FLOAT_EQ (ch (5).pan.load(), 0.5f);
    ASSERT_NE (ch (5).chain.getSlot (0), nullptr);
    EXPECT_EQ (ch (5).chain.getSlot (0)->plugin.get(), instance) << "the plug-in itself moves, not a copy";
    EXPECT_EQ (ch (6).input.load(), 9);

    EXPECT_EQ (keyed.keys, (std::vector<int> { keyFrom (5, 1), keyFrom (2), auxKey, inputKey }));
    EXPECT_EQ (engine->userKeys.keys[0].channels, (std::vector<int> { 1, 6 }));
    EXPECT_EQ (engine->userKeys.keys[1].channels, (std::vector<int> { 4, 5 }));
    // The scene was stored before the insert and gets no entry for the new channel, so 3 is
    // skipped.
    EXPECT_EQ (sceneChannels (0), (std::vector<int> { 0, 1, 2, 4, 5, 6 }));
    EXPECT_EQ (engine->sceneManager.getCurrentIndex(), 0);
}

TEST_F (ChannelOpsTest, FollowingTheDeviceInsertingKeepsEveryChannel)
{
    // A count of 0 lets the device decide, which gives 16 channels for 16 inputs. The insert has
    // to turn that into a fixed count, because a desk still following the device would have 16
    // places for 17 channels.
    engine->setChannelCount (0);
    ASSERT_EQ (engine->activeChannelCount.load(), 16);
    ch (15).name = "Last";

    EXPECT_EQ (insertChannel (*engine, 2, false, error), 2);

    EXPECT_EQ (engine->activeChannelCount.load(), 17);
    EXPECT_EQ (engine->channelCount.load(), 17);
    EXPECT_EQ (ch (3).name, "Keys");
    EXPECT_EQ (ch (16).name, "Last");
    EXPECT_EQ (ch (16).effectiveInput(), 15);
    EXPECT_TRUE (ch (2).noInput.load()) << "every input is taken";
    EXPECT_EQ (ch (2).name, "Channel 3");
}

TEST_F (ChannelOpsTest, AStereoInsertShiftsByTwoAndPairsTheNewChannel)
{
    engine = makeDesk (4);
    auto& keyed = addSlot (0, "bbbbbbbbbbbb", { keyFrom (1), keyFrom (3, 2) });
    engine->userKeys.keys[2].channels = { 2 };

    // The old channels 1 to 3 move to 3 to 5 and keep inputs 1 to 3. With Vox on 0, the first free
    // pair is 4 and 5. References rise by two, so key 1 becomes 3 and key 3 becomes 5.
    EXPECT_EQ (insertChannel (*engine, 1, true, error), 1);

    EXPECT_EQ (engine->activeChannelCount.load(), 6);
    EXPECT_TRUE (ch (1).stereo.load());
    EXPECT_TRUE (ch (2).pairedRight.load());
    EXPECT_EQ (ch (1).name, "Inputs 5-6");
    EXPECT_EQ (ch (1).input.load(), 4);
    EXPECT_EQ (ch (3).name, "Gtr");
    EXPECT_EQ (ch (5).name, "Kick");
    EXPECT_EQ (keyed.keys, (std::vector<int> { keyFrom (3), keyFrom (5, 2) }));
    EXPECT_EQ (engine->userKeys.keys[2].channels, (std::vector<int> { 4 }));
}

TEST_F (ChannelOpsTest, InsertPositionsAreClampedAndNeverSplitAStereoPair)
{
    struct Case { int asked; int landed; };
    // The pair sits on 1 and 2 of four channels. -5 is raised to 0 and 99 lowered to 4, the end. 2
    // would land between the halves and moves on to 3, while 1 is in front of the pair and stands.
    for (const auto c : { Case { -5, 0 }, Case { 99, 4 }, Case { 2, 3 }, Case { 1, 1 } })
    {
        engine = makeDesk (4);
        juce::String ignored;
        ASSERT_TRUE (engine->setChannelStereo (1, true, ignored));

        EXPECT_EQ (insertChannel (*engine, c.asked, false, error), c.landed) << "asked " << c.asked;
        EXPECT_EQ (engine->activeChannelCount.load(), 5);
        // An insert at 0 or 1 pushes the pair from 1 to 2; a later one leaves it where it was.
        const int gtr = c.landed <= 1 ? 2 : 1;
        EXPECT_EQ (ch (gtr).name, "Gtr") << "asked " << c.asked;
        EXPECT_TRUE (ch (gtr).stereo.load());
        EXPECT_TRUE (ch (gtr + 1).pairedRight.load()) << "asked " << c.asked;
    }
}

TEST_F (ChannelOpsTest, AFullDeskRefusesWithTheRoomMessageAndChangesNothing)
{
    // This leaves a single place. A stereo insert needs two and is refused as a whole, while the
    // mono insert below fits, with its position 500 clamped to 127.
    engine->setChannelCount (127);

    EXPECT_EQ (insertChannel (*engine, 0, true, error), -1);
    EXPECT_EQ (error, "Pondera has room for 128 channels.");
    EXPECT_EQ (engine->activeChannelCount.load(), 127);
    EXPECT_EQ (ch (0).name, "Vox");

    error.clear();
    EXPECT_EQ (insertChannel (*engine, 500, false, error), 127);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (engine->activeChannelCount.load(), 128);

    EXPECT_EQ (insertChannel (*engine, 0, false, error), -1);
    EXPECT_EQ (error, "Pondera has room for 128 channels.");
}

TEST_F (ChannelOpsTest, RemovingAChannelDropsItsReferencesAndRenumbersTheRest)
{
    engine = makeDesk (5);
    auto& keyed = addSlot (0, "cccccccccccc", { keyFrom (2), keyFrom (3, 2), keyFrom (4) });
    addSlot (3, "dddddddddddd");
    engine->userKeys.keys[0].channels = { 1, 2, 3 };
    engine->sceneManager.add ("Verse");

    // Keys sits on 2. References to it go, and higher ones come down by one: the slot's keys from
    // 2, 3 and 4 become keys from 2 and 3, with flag 2 still on the one that was 3.
    EXPECT_TRUE (removeChannels (*engine, { 2 }, error));

    EXPECT_EQ (namesInUse(), juce::StringArray ({ "Vox", "Gtr", "Kick", "Snare" }));
    EXPECT_EQ (engine->channelCount.load(), 4);
    EXPECT_EQ (keyed.keys, (std::vector<int> { keyFrom (2, 2), keyFrom (3) }));
    ASSERT_NE (ch (2).chain.getSlot (0), nullptr);
    EXPECT_EQ (ch (2).chain.getSlot (0)->uid, "dddddddddddd");
    // Kick's slot moved down from this record. Snare, which now lives here, had none, so any slot
    // would be a leftover.
    EXPECT_EQ (ch (3).chain.getNumSlots(), 0);
    EXPECT_EQ (engine->userKeys.keys[0].channels, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (sceneChannels (0), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (ch (2).input.load(), 3);
}

TEST_F (ChannelOpsTest, EitherHalfOfAStereoChannelRemovesItOnce)
{
    struct Case { juce::Array<int> named; juce::StringArray left; };
    // Gtr holds 1 and 2, so naming either half or both takes the pair out once and leaves four of
    // six. In the last case the doubled 3 removes Kick once, which with the pair leaves three.
    for (const auto& c : { Case { { 2 }, { "Vox", "Kick", "Snare", "Bass" } },
                           Case { { 1 }, { "Vox", "Kick", "Snare", "Bass" } },
                           Case { { 2, 1 }, { "Vox", "Kick", "Snare", "Bass" } },
                           Case { { 3, 3, 1 }, { "Vox", "Snare", "Bass" } } })
    {
        engine = makeDesk (6);
        juce::String ignored;
        ASSERT_TRUE (engine->setChannelStereo (1, true, ignored));

        EXPECT_TRUE (removeChannels (*engine, c.named, error));
        EXPECT_EQ (namesInUse(), c.left) << c.named.size() << " indexes from " << c.named[0];
        EXPECT_FALSE (ch (1).pairedRight.load());
    }
}

TEST_F (ChannelOpsTest, RemovingEveryChannelChangesNothingAndSaysWhy)
{
    struct Case { int count; int stereoAt; juce::Array<int> named; };
    // Each list covers the whole desk once stereo halves are counted. In the third case 3 stands
    // for the pair on 2 and 3, and 9 matches no channel; in the fourth, 1 alone stands for both
    // records.
    for (const auto& c : { Case { 4, -1, { 0, 1, 2, 3 } }, Case { 1, -1, { 0 } },
                           Case { 4, 2, { 3, 0, 1, 9 } }, Case { 2, 0, { 1 } } })
    {
        engine = makeDesk (c.count);
        juce::String ignored;
        if (c.stereoAt >= 0)
        {
            ASSERT_TRUE (engine->setChannelStereo (c.stereoAt, true, ignored));
        }
        // Added after the pairing, because the key names the last channel. In the last two cases
        // that is a right half, and pairing forgets keys taken from it.
        auto& keyed = addSlot (0, "eeeeeeeeeeee", { keyFrom (c.count - 1) });
        engine->sceneManager.add ("Verse");
        const auto names = namesInUse();
        const auto inScene = sceneChannels (0);
        error.clear();

        EXPECT_FALSE (removeChannels (*engine, c.named, error)) << c.count << " channels";

        EXPECT_EQ (error, "A session needs at least one channel.");
        EXPECT_EQ (namesInUse(), names);
        EXPECT_EQ (keyed.keys, (std::vector<int> { keyFrom (c.count - 1) }));
        EXPECT_EQ (sceneChannels (0), inScene);
    }
}

TEST_F (ChannelOpsTest, MovedChannelsKeepTheirInputsAndAnInputOnTheNewIndexFollowsItAgain)
{
    engine = makeDesk (5);
    // Kick has index 3 and so needs the explicit 2. Once Keys is gone it sits on 2, where number
    // and index agree and -1 is stored. Snare moves from 4 to 3 and gets an explicit 4 to stay on
    // its input.
    ch (3).input = 2;

    EXPECT_TRUE (removeChannels (*engine, { 2 }, error));

    EXPECT_EQ (ch (2).name, "Kick");
    EXPECT_EQ (ch (2).input.load(), -1) << "its explicit input 2 is now its own index";
    EXPECT_EQ (ch (3).name, "Snare");
    EXPECT_EQ (ch (3).input.load(), 4);
}

TEST_F (ChannelOpsTest, MovingAStereoPairKeepsTheKeysOfTheChannelsAroundIt)
{
    // Pairing a record forgets the keys taken from the record after it;
    // while the records move, that number still names a channel of the old
    // layout: Snare after an insert, Keys itself after a removal.
    juce::String ignored;
    ASSERT_TRUE (engine->setChannelStereo (2, true, ignored));
    auto& keyed = addSlot (0, "ffffffffffff", { keyFrom (4, 1), keyFrom (2) });

    ASSERT_EQ (insertChannel (*engine, 1, false, error), 1);
    EXPECT_TRUE (ch (3).stereo.load());
    EXPECT_EQ (keyed.keys, (std::vector<int> { keyFrom (5, 1), keyFrom (3) }));

    // Takes out the inserted channel and Gtr, so the pair comes down from 3 to 1 and Snare from 5
    // to 3. Kick remains in the names as the record of the pair's right half.
    ASSERT_TRUE (removeChannels (*engine, { 1, 2 }, error));
    EXPECT_EQ (namesInUse(), juce::StringArray ({ "Vox", "Keys", "Kick", "Snare", "Bass" }));
    EXPECT_TRUE (ch (1).stereo.load());
    EXPECT_EQ (keyed.keys, (std::vector<int> { keyFrom (3, 1), keyFrom (1) }));
}

TEST_F (ChannelOpsTest, AMovedChannelKeepsItsEffectsOff)
{
    ch (2).chain.fxOff = true;

    // Keys moves from 2 to 3 and Gtr from 1 to 2. Checking both records shows that the flag left
    // the old place as well as reaching the new one.
    ASSERT_EQ (insertChannel (*engine, 0, false, error), 0);
    EXPECT_TRUE (ch (3).chain.fxOff.load());
    EXPECT_FALSE (ch (2).chain.fxOff.load());

    ASSERT_TRUE (removeChannels (*engine, { 1 }, error));
    EXPECT_TRUE (ch (2).chain.fxOff.load());
}

TEST_F (ChannelOpsTest, InAnInsertReturnDeskANewChannelReturnsOnItsInputWhenThatOutputIsFree)
{
    struct Case { const char* what; int outputs; int auxLeft; int mainRight; bool oneToMain; int directOut; };
    // Output 9 is the wanted return. It is out of reach when a bus uses it or the device ends at
    // 8, yet the new channel is still armed and kept out of the main mix. With one channel going
    // to the main mix, the new one is not armed and goes there too.
    for (const auto c : { Case { "free", 16, -1, 1, false, 9 },
                          Case { "an aux bus sends there", 16, 9, 1, false, -1 },
                          Case { "the main mix leaves there", 16, -1, 9, false, -1 },
                          Case { "the device has 9 outputs", 9, -1, 1, false, -1 },
                          Case { "one channel goes to the main mix", 16, -1, 1, true, -1 } })
    {
        engine = makeDesk (9, 16, c.outputs);
        for (int n = 0; n < 9; ++n)
        {
            ch (n).toMain = n == 0 && c.oneToMain;
            ch (n).directOutPre = true;
            // Channels 7 and 8 have no direct output, and the desk must still count as an insert
            // return desk.
            ch (n).directOut = n < 7 ? n : -1;
        }
        if (c.auxLeft >= 0)
        {
            auto* bus = engine->auxBus (engine->addAuxBus ("Wedges", false, true));
            bus->outLeft = c.auxLeft;
        }
        engine->mainBus.outRight = c.mainRight;

        ASSERT_EQ (insertChannel (*engine, 99, false, error), 9) << c.what;
        EXPECT_EQ (ch (9).input.load(), -1) << c.what << ": input 9 found, and it is the channel's own";
        EXPECT_EQ (ch (9).directOut.load(), c.directOut) << c.what;
        EXPECT_EQ (ch (9).armed.load(), ! c.oneToMain) << c.what;
        EXPECT_EQ (ch (9).toMain.load(), c.oneToMain) << c.what;
    }
}
