// The audio thread never passes a chain dry because the message thread is
// editing or reading it: real plug-ins, a real audio thread, every block checked.

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace cindral;

namespace
{
constexpr int block = 64;
constexpr float input = 0.5f;
constexpr float minus6 = 0.50119f;

/** Sets an environment variable for the life of the object. */
struct ScopedEnv
{
    ScopedEnv (const char* name, const char* value) : name (name) { setenv (name, value, 1); }
    ~ScopedEnv() { unsetenv (name); }
    const char* name;
};

/** An engine whose channel 1 runs the test plug-in at -6 dB into a pre-fader
    direct output, driven block by block from its own audio thread. A block
    whose output is not the plug-in's is a dry block. */
struct PlayingChannel : ::testing::Test
{
    PlayingChannel()
    {
        engine.sandboxThirdParty = false;
        engine.prepare (48000.0, block, 1, 1);
        engine.setChannelCount (1);
        engine.mainBus.outLeft = -1;
        engine.mainBus.outRight = -1;
        auto& channel = *engine.channels[0];
        channel.directOut = 0;
        channel.directOutPre = true;

        auto slot = engine_test::testPluginSlot();
        engine_test::setParameter (*slot->plugin, "Gain", 54.0f / 72.0f);
        channel.chain.addInsert (std::move (slot), -1);
        plugin = engine_test::describe (testing_support::testPluginBundle().getFullPathName());
    }

    ~PlayingChannel() override { stop(); }

    /** Starts the audio thread: `blocks` blocks (0: until stopped), one every `pace`. */
    void start (int blocks, std::chrono::microseconds pace)
    {
        audioThread = std::thread ([this, blocks, pace]
        {
            juce::AudioBuffer<float> in (1, block), out (1, block);
            juce::FloatVectorOperations::fill (in.getWritePointer (0), input, block);
            auto next = std::chrono::steady_clock::now();
            for (int b = 0; (blocks == 0 || b < blocks) && ! stopping.load(); ++b)
            {
                engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 1,
                                                         out.getArrayOfWritePointers(), 1, block, {});
                // The direct output's 20 ms fade-in after prepare is not a dry block.
                if (b >= settleBlocks)
                {
                    played.fetch_add (1);
                    if (std::abs (out.getSample (0, block - 1) - input * minus6) > 1.0e-3f)
                        dry.fetch_add (1);
                }
                next += pace;
                std::this_thread::sleep_until (next);
            }
            finished = true;
        });

        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return played.load() > 0 || finished.load(); }, 10000));
    }

    void stop()
    {
        stopping = true;
        if (audioThread.joinable())
            audioThread.join();
    }

    /** What a strip and the inspector read of every chain, the way the main window's timer does. */
    int readEverything()
    {
        int seen = 0;
        for (int id : engine.getAllChainIds())
        {
            auto* chain = engine.chainFor (id);
            for (int i = 0; auto* slot = chain->getSlot (i); ++i)
            {
                seen += slot->description.name.length() + slot->faultText().length();
                seen += slot->bypassed.load() ? 1 : 0;
                seen += (int) engine.keysOf (id, i).size();
            }
            seen += chain->getLatencySamples();
        }
        seen += (int) engine.keySources (0).size() + (int) engine.keySources (chainid::mainBus).size();
        seen += engine.countFaultedPlugins() + (int) engine.keyListenersOf (1).size();
        return seen;
    }

    AudioEngine engine;
    juce::PluginDescription plugin;
    std::thread audioThread;
    std::atomic<bool> stopping { false }, finished { false };
    std::atomic<int> played { 0 }, dry { 0 };
    static constexpr int settleBlocks = 48000 / 10 / block;  // 100 ms
};
} // namespace

TEST_F (PlayingChannel, EditingWithSlowPreparingPlugInsPlaysNoDryBlock)
{
    const ScopedEnv slow ("PONDERA_TEST_PLUGIN_PREPARE_MS", "40");
    auto& chain = engine.channels[0]->chain;
    auto* gain = chain.getSlot (0);
    start (0, std::chrono::microseconds (500));

    // Three plug-ins that each take 40 ms to prepare, added, moved, copied, replaced and removed.
    juce::String error;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (engine.addPlugin (0, plugin, -1, error)) << error;
    const int afterAdding = played.load();

    chain.moveInsert (3, 1);                    // G C A B
    chain.moveInsert (0, 3);                    // C A B G
    ASSERT_TRUE (engine.copyPlugin (0, 1, 0, 0, error)) << error;   // A' C A B G
    auto fresh = std::make_unique<InsertSlot>();
    fresh->setPlugin (engine_test::loadPlugin (testing_support::testPluginBundle().getFullPathName()));
    chain.replaceInsert (2, std::move (fresh)).reset();            // A' C F B G
    ASSERT_TRUE (engine.restartSlot (0, 1, error)) << error;       // C rebuilt in place
    for (int i = chain.getNumSlots() - 1; i >= 0; --i)
        if (chain.getSlot (i) != gain)
            engine.removePlugin (0, i);
    engine.resetAllFaults();
    stop();

    ASSERT_EQ (chain.getNumSlots(), 1);
    EXPECT_EQ (chain.getSlot (0), gain);
    EXPECT_GE (afterAdding, 3 * 40 * 1000 / 500 / 2) << "the audio thread ran all through the prepares";
    EXPECT_EQ (dry.load(), 0) << "of " << played.load() << " blocks";
}

TEST_F (PlayingChannel, AReaderAtThirtyHertzOverTenThousandBlocksPlaysNoDryBlock)
{
    start (10000 + settleBlocks, std::chrono::microseconds (250));
    int ticks = 0;
    while (! finished.load())
    {
        readEverything();
        if (++ticks % 5 == 0)
            engine.applyKeys();
        std::this_thread::sleep_for (std::chrono::milliseconds (33));
    }
    stop();

    EXPECT_EQ (played.load(), 10000);
    EXPECT_GT (ticks, 30);
    EXPECT_EQ (dry.load(), 0);
}

TEST_F (PlayingChannel, ATightReaderPlaysNoDryBlock)
{
    start (10000 + settleBlocks, std::chrono::microseconds (50));
    int reads = 0;
    while (! finished.load())
    {
        readEverything();
        engine.applyKeys();
        ++reads;
    }
    stop();

    EXPECT_EQ (played.load(), 10000);
    EXPECT_GT (reads, 100);
    EXPECT_EQ (dry.load(), 0);
}

TEST_F (PlayingChannel, ReprepareTakesOnlyThatPlugInOutOfTheChain)
{
    // A sidechain switch re-prepares the slow plug-in behind the gain one; the
    // gain plug-in never stops sounding meanwhile.
    auto& chain = engine.channels[0]->chain;
    {
        const ScopedEnv slow ("PONDERA_TEST_PLUGIN_PREPARE_MS", "60");
        juce::String error;
        ASSERT_TRUE (engine.addPlugin (0, plugin, -1, error)) << error;
    }
    auto* slowSlot = chain.getSlot (1);
    ASSERT_TRUE (slowSlot->hasSidechainBus);

    start (0, std::chrono::microseconds (500));
    const int before = played.load();
    EXPECT_TRUE (chain.setSidechain (*slowSlot, true));
    EXPECT_TRUE (chain.setSidechain (*slowSlot, false));
    const int during = played.load() - before;
    stop();

    EXPECT_EQ (slowSlot->sidechainChannels, 0);
    EXPECT_GT (during, 60) << "two 60 ms prepares ran while the audio thread played";
    EXPECT_EQ (dry.load(), 0);

    InsertSlot stranger;
    EXPECT_FALSE (chain.setSidechain (stranger, true)) << "a slot of no chain is left alone";
}
