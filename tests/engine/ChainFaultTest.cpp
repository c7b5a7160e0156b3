// A chain stops plug-ins that misbehave, and keeps the audio going while it does.

#include "engine/AudioEngine.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>


using namespace cindral;
using namespace engine_test;

namespace
{
enum TestMode { passMode = 0, nanMode = 1, hugeMode = 2, busyMode = 3 };

/** A stereo chain holding the test plug-in at -6 dB, so its output is easy to tell from its input. */
struct TestChain
{
    explicit TestChain (int blockSize = 128)
    {
        chain.prepare (48000.0, blockSize);
        auto owner = testPluginSlot();
        EXPECT_NE (owner->plugin, nullptr);
        plugin = owner->plugin.get();
        setParameter (*plugin, "Gain", 54.0f / 72.0f);
        chain.addInsert (std::move (owner), -1);
        slot = chain.getSlot (0);
    }

    /** Runs one block of constant 0.5 / 0.25 and returns the first left and right samples. */
    std::pair<float, float> run (int numSamples = 128)
    {
        Signal signal (numSamples, 0.5f, 0.25f);
        chain.process (signal.channels(), numSamples, nullptr, 1);
        return { signal.buffer.getSample (0, 0), signal.buffer.getSample (1, 0) };
    }

    InsertChain chain { 2 };
    juce::AudioPluginInstance* plugin = nullptr;
    InsertSlot* slot = nullptr;
};

constexpr float minus6 = 0.50119f;
} // namespace

TEST (ChainFaults, InvalidOutputFaultsTheSlotAndThatBlockCarriesItsInput)
{
    for (int mode : { nanMode, hugeMode })
    {
        TestChain t;
        setMode (*t.plugin, mode);
        const auto [left, right] = t.run();
        EXPECT_EQ (left, 0.5f) << "mode " << mode;
        EXPECT_EQ (right, 0.25f) << "mode " << mode;
        EXPECT_TRUE (t.slot->faulted.load());
        EXPECT_EQ (t.slot->faultReason.load(), fault::Reason::invalidAudio);

        // From then on the slot is skipped like a bypassed one.
        setMode (*t.plugin, passMode);
        EXPECT_EQ (t.run().first, 0.5f);
    }
}

TEST (ChainFaults, OutputUpToAThousandPassesAndBeyondFaults)
{
    TestChain t;
    for (auto* p : t.plugin->getParameters())
        if (p->getName (64) == "Gain")
            p->setValue (p->getDefaultValue());  // exactly 0 dB

    Signal edge (128, 1000.0f, -1000.0f);
    t.chain.process (edge.channels(), 128, nullptr, 1);
    EXPECT_FALSE (t.slot->faulted.load());
    EXPECT_EQ (edge.buffer.getSample (0, 5), 1000.0f);
    EXPECT_EQ (edge.buffer.getSample (1, 5), -1000.0f);

    Signal over (128, 0.0f, -1000.01f);
    t.chain.process (over.channels(), 128, nullptr, 1);
    EXPECT_EQ (t.slot->faultReason.load(), fault::Reason::invalidAudio);
    EXPECT_EQ (over.buffer.getSample (1, 5), -1000.01f);
}

TEST (ChainFaults, PluginNeedingEighteenChannelsIsRefusedAndNeverRuns)
{
    // A plug-in that accepts neither mono nor stereo keeps its own 18 channels.
    setenv ("PONDERA_TEST_PLUGIN_CHANNELS", "18", 1);
    setenv ("PONDERA_TEST_PLUGIN_FIXED_LAYOUT", "1", 1);
    auto owner = testPluginSlot();
    unsetenv ("PONDERA_TEST_PLUGIN_CHANNELS");
    unsetenv ("PONDERA_TEST_PLUGIN_FIXED_LAYOUT");
    ASSERT_NE (owner->plugin, nullptr);
    auto* plugin = owner->plugin.get();

    InsertChain chain (2);
    chain.prepare (48000.0, 128);
    chain.addInsert (std::move (owner), -1);
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 18);

    setMode (*plugin, nanMode);  // would poison the block if it ever ran
    for (int block = 0; block < 3; ++block)
    {
        Signal signal (128, 0.5f, 0.25f);
        chain.process (signal.channels(), 128, nullptr, 1);
        EXPECT_EQ (signal.buffer.getSample (0, 0), 0.5f);
        EXPECT_EQ (signal.buffer.getSample (1, 0), 0.25f);
    }
    auto* slot = chain.getSlot (0);
    EXPECT_EQ (slot->faultReason.load(), fault::Reason::unsupportedLayout);
    EXPECT_EQ (slot->cpuLoad.load(), 0.0f);
}

TEST (ChainFaults, TwentyFourOverBudgetBlocksInARowFaultButTwentyThreeDoNot)
{
    // Prepared for long blocks so that the one quiet block has a generous budget.
    TestChain t (4096);
    setParameter (*t.plugin, "Busy Share", 1.0f);

    setMode (*t.plugin, busyMode);
    for (int block = 0; block < 23; ++block)
        t.run();
    EXPECT_FALSE (t.slot->faulted.load());
    EXPECT_EQ (t.slot->overBudgetBlocks.load(), 23);
    EXPECT_GT (t.slot->cpuLoad.load(), 0.8f);

    setMode (*t.plugin, passMode);
    t.run (4096);
    EXPECT_EQ (t.slot->overBudgetBlocks.load(), 0);

    setMode (*t.plugin, busyMode);
    for (int block = 0; block < 23; ++block)
        t.run();
    EXPECT_FALSE (t.slot->faulted.load());

    // The 24th faults, and that block still carries the plug-in's output.
    const auto [left, right] = t.run();
    EXPECT_TRUE (t.slot->faulted.load());
    EXPECT_EQ (t.slot->faultReason.load(), fault::Reason::tooMuchCpu);
    EXPECT_NEAR (left, 0.5f * minus6, 1.0e-3f);
    EXPECT_NEAR (right, 0.25f * minus6, 1.0e-3f);
}

TEST (ChainFaults, LoadIsSmoothed)
{
    TestChain t;
    setParameter (*t.plugin, "Busy Share", 1.0f);
    setMode (*t.plugin, busyMode);
    t.run();
    // One block at a share of (just over) 1.0, from 0: a tenth of it. The block
    // is timed by the wall clock, so a busy machine that preempts the plug-in
    // can only make it look slower; unsmoothed it would read 1.0 or more.
    EXPECT_GE (t.slot->cpuLoad.load(), 0.1f);
    EXPECT_LT (t.slot->cpuLoad.load(), 0.5f);
}

TEST (ChainFaults, EffectsOffOrAReleasedChainPassTheBlockUnchanged)
{
    TestChain t;
    setMode (*t.plugin, nanMode);

    t.chain.fxOff = true;
    EXPECT_EQ (t.run(), std::make_pair (0.5f, 0.25f));
    t.chain.fxOff = false;

    // Released (the device stopped): the plug-in must not run until prepared again.
    t.chain.release();
    EXPECT_EQ (t.run(), std::make_pair (0.5f, 0.25f));
    EXPECT_FALSE (t.slot->faulted.load());

    setMode (*t.plugin, passMode);
    t.chain.prepare (48000.0, 128);
    EXPECT_NEAR (t.run().first, 0.5f * minus6, 1.0e-3f) << "prepared again, the plug-in runs";
}

TEST (ChainFaults, SamplesBeyondThePreparedBlockAreLeftAlone)
{
    TestChain t (512);
    Signal signal (600, 0.5f, 0.5f);
    t.chain.process (signal.channels(), 600, nullptr, 1);
    EXPECT_NEAR (signal.buffer.getSample (0, 511), 0.5f * minus6, 1.0e-3f);
    EXPECT_EQ (signal.buffer.getSample (0, 512), 0.5f);
    EXPECT_EQ (signal.buffer.getSample (1, 599), 0.5f);
}

TEST (ChainFaults, ResetClearsEngineFaultsButNotSandboxFaults)
{
    AudioEngine engine;
    const int chains[] { 0, 127, 1003, 2000, 2000 };
    const fault::Reason reasons[] { fault::Reason::tooMuchCpu, fault::Reason::invalidAudio, fault::Reason::unsupportedLayout,
                                    fault::Reason::sandboxCrashed, fault::Reason::sandboxStalled };
    for (int i = 0; i < 5; ++i)
    {
        auto slot = offlineSlot ("r" + juce::String (i + 1));
        slot->setFault (reasons[i]);
        slot->overBudgetBlocks = 7;
        engine.chainFor (chains[i])->addInsert (std::move (slot), -1);
    }
    EXPECT_EQ (engine.countFaultedPlugins(), 5);

    engine.resetAllFaults();
    EXPECT_EQ (engine.countFaultedPlugins(), 2);
    for (int i = 0; i < 3; ++i)
    {
        auto* slot = engine.chainFor (chains[i])->getSlot (0);
        EXPECT_FALSE (slot->faulted.load()) << i + 1;
        EXPECT_EQ (slot->faultReason.load(), fault::Reason::none);
        EXPECT_EQ (slot->overBudgetBlocks.load(), 0);
    }
    EXPECT_EQ (engine.mainBus.chain.getSlot (0)->faultReason.load(), fault::Reason::sandboxCrashed);
    EXPECT_EQ (engine.mainBus.chain.getSlot (1)->faultReason.load(), fault::Reason::sandboxStalled);
}
