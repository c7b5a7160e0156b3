// How a chain fits each plug-in's buses to its own width, and how the
// sidechain bus is switched and fed.

#include "engine/EngineIds.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;
using namespace engine_test;

namespace
{
// Checks how an insert chain negotiates channel layouts with real plug-ins and what that does to
// the sound. Each test prepares a chain, adds a slot, reads the bus widths the plug-in ended up
// with and, in most cases, processes a constant signal whose expected level reveals how the
// channels were joined or spread. The later tests switch the sidechain bus on and off and feed it
// from the chain's own signal.
constexpr const char* x42Balance = "http://gareus.org/oss/lv2/balance";  // stereo in, stereo out

// Bus 0 is the main bus, and `true` selects the input side. Both helpers dereference the plug-in,
// so the tests first assert that it loaded.
int mainIns (InsertSlot& slot)  { return slot.plugin->getChannelCountOfBus (true, 0); }
int mainOuts (InsertSlot& slot) { return slot.plugin->getChannelCountOfBus (false, 0); }
} // namespace

TEST (ChainLayout, MonoPluginOnAStereoChainHearsTheAverageOnBothSides)
{
    InsertChain chain (2);
    chain.prepare (48000.0, 256);
    chain.addInsert (slotWith (testing_support::lv2::x42Delay), -1);
    auto& slot = *chain.getSlot (0);
    ASSERT_NE (slot.plugin, nullptr) << "x42-plugins installed?";
    EXPECT_EQ (mainIns (slot), 1);
    EXPECT_EQ (mainOuts (slot), 1);

    Signal signal (256, 0.2f, 0.6f);
    chain.process (signal.channels(), 256, nullptr, 1);
    // The plug-in hears (0.2 + 0.6) / 2 = 0.4, and its single output is copied to both sides.
    EXPECT_NEAR (signal.buffer.getSample (0, 100), 0.4f, 1.0e-6f);
    EXPECT_NEAR (signal.buffer.getSample (1, 100), 0.4f, 1.0e-6f);
    EXPECT_FALSE (slot.faulted.load());
}

TEST (ChainLayout, StereoOnlyPluginOnAMonoChainKeepsStereoBusesAndIsAveraged)
{
    InsertChain chain (1);
    chain.prepare (48000.0, 256);
    chain.addInsert (slotWith (x42Balance), -1);
    auto& slot = *chain.getSlot (0);
    ASSERT_NE (slot.plugin, nullptr) << "x42-plugins installed?";
    EXPECT_EQ (mainIns (slot), 2);
    EXPECT_EQ (mainOuts (slot), 2);

    // The mono signal reaches both inputs and both outputs are averaged back:
    // at its defaults the balance plug-in passes the signal as it is.
    Signal signal (256, 0.5f, 0.0f);
    for (int block = 0; block < 8; ++block)
    {
        // The chain processes in place, so the input must be written again before each block. If
        // only one plug-in input were fed, averaging the outputs would give 0.25 instead of 0.5.
        juce::FloatVectorOperations::fill (signal.pointers[0], 0.5f, 256);
        chain.process (signal.channels(), 256, nullptr, 1);
    }
    EXPECT_NEAR (signal.buffer.getSample (0, 200), 0.5f, 1.0e-3f);
    EXPECT_FALSE (slot.faulted.load());
}

TEST (ChainLayout, FlexiblePluginFollowsTheChainWidth)
{
    InsertChain chain (1);
    chain.prepare (48000.0, 128);
    chain.addInsert (testPluginSlot(), -1);
    auto& slot = *chain.getSlot (0);
    ASSERT_NE (slot.plugin, nullptr);
    EXPECT_EQ (mainIns (slot), 1);

    // Changing the width must renegotiate the buses of a plug-in that is already in the chain, not
    // just of those added later.
    chain.setBusChannels (2);
    EXPECT_EQ (mainIns (slot), 2);
    EXPECT_EQ (mainOuts (slot), 2);

    // Stereo plug-in on a stereo chain keeps the sides apart.
    setParameter (*slot.plugin, "Gain", 54.0f / 72.0f);  // -6 dB
    Signal signal (128, 0.2f, 0.8f);
    chain.process (signal.channels(), 128, nullptr, 1);
    // Separate sides give about 0.1 and 0.4. Had the chain mixed them as it does for a mono
    // plug-in, both would read 0.25.
    EXPECT_NEAR (signal.buffer.getSample (0, 64), 0.2f * 0.5012f, 1.0e-3f);
    EXPECT_NEAR (signal.buffer.getSample (1, 64), 0.8f * 0.5012f, 1.0e-3f);
}

TEST (ChainLayout, SidechainOnAndOffRestoresThePluginsOwnLayout)
{
    InsertChain chain (2);
    chain.prepare (48000.0, 128);
    chain.addInsert (testPluginSlot(), -1);
    auto& slot = *chain.getSlot (0);
    ASSERT_NE (slot.plugin, nullptr);

    // Input bus 1 is the sidechain. Its layout is read while the sidechain is off, as the
    // reference for what must come back later.
    const auto own = slot.plugin->getChannelLayoutOfBus (true, 1);
    EXPECT_TRUE (slot.hasSidechainBus);
    EXPECT_TRUE (slot.ownSidechainLayoutKnown);
    EXPECT_EQ (slot.ownSidechainLayout, own);
    EXPECT_EQ (slot.sidechainChannels, 0);

    slot.sidechainOn = true;
    // The flag is a request that prepareSlot turns into a bus layout, so the slot is prepared
    // again after each change.
    InsertChain::prepareSlot (slot, 48000.0, 128, 2);
    EXPECT_EQ (slot.sidechainChannels, 2);
    EXPECT_EQ (slot.plugin->getChannelCountOfBus (true, 1), 2);

    slot.sidechainOn = false;
    InsertChain::prepareSlot (slot, 48000.0, 128, 2);
    EXPECT_EQ (slot.sidechainChannels, 0);
    EXPECT_EQ (slot.plugin->getChannelLayoutOfBus (true, 1), own);
    // The remembered layout must not be replaced by the two-channel one used while the sidechain
    // was on, or switching off would restore the wrong layout.
    EXPECT_EQ (slot.ownSidechainLayout, own);
}

TEST (ChainLayout, KeyFromTheChainsOwnSignalFadesInAndCanBeDelayed)
{
    for (const int delay : { 0, 100 })
    {
        InsertChain chain (1);
        chain.prepare (48000.0, 128);
        auto slotOwner = testPluginSlot();
        ASSERT_NE (slotOwner->plugin, nullptr);
        // The sidechain is requested before the slot is added, so that the chain sets up the key
        // bus while inserting it.
        slotOwner->sidechainOn = true;
        setParameter (*slotOwner->plugin, "Key Mix", 1.0f);  // the plug-in outputs its key only
        chain.addInsert (std::move (slotOwner), -1);
        auto& slot = *chain.getSlot (0);
        ASSERT_EQ (slot.sidechainChannels, 2);

        const int ownSource = keysource::forChannel (4);
        // A delayed key needs a ring to read back from, so it is created before the delay is set.
        if (delay > 0)
            slot.ensureKeyRing();
        slot.keyDelays[0] = delay;
        slot.keyTargets[0] = storedkey::encode (ownSource, 0);

        // No taps needed: the key is this chain's signal as it enters the slot.
        std::vector<float> out;
        for (int block = 0; block < 6; ++block)
        {
            Signal signal (128, 0.5f, 0.5f);
            // The source id passed here equals the one stored in the slot, which is how the chain
            // knows the key is its own signal; the taps argument can then be null.
            chain.process (signal.channels(), 128, nullptr, ownSource);
            for (int i = 0; i < 128; ++i)
                out.push_back (signal.buffer.getSample (0, i));
        }

        // The key's gain rises by 1 per 10 ms (480 samples at 48 kHz).
        const float step = 1.0f / 480.0f;
        for (int i : { 0, 50, 200, 479, 700 })
        {
            // The fade runs from the first block whether or not the key is delayed. At sample 200
            // the gain is 201 / 480, giving about 0.209 in both cases, while sample 50 is 0.053
            // without delay and 0 with a delay of 100.
            const float expected = i < delay ? 0.0f : 0.5f * std::min (1.0f, (float) (i + 1) * step);
            EXPECT_NEAR (out[(size_t) i], expected, 1.0e-4f) << "delay " << delay << " sample " << i;
        }
    }
}
