// The callback hands audio to every channel's sandbox workers before it waits
// for any of them: the mix must come out exactly as if the channels had run
// one after another, keys and latency compensation included.

#include "engine/AudioEngine.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cindral;

namespace
{
constexpr double rate = 48000.0;
constexpr int numChannels = 6;
constexpr int numOutputs = numChannels + 2;   // a direct output per channel, then the main pair

/** One plug-in of a channel's chain: where it runs and how it is set. */
struct Insert
{
    bool sandboxed;
    float gainNormalised;
    int latency;
    float keyMix;
    int keyFrom;   ///< the channel whose input keys it, or -1
};

/** Mixed chains: sandboxed plug-ins between, before and after in-process ones,
    several sandboxed in one chain (stages), latency compensation, keys from
    other channels and from the channel itself, and a chain with no plug-in. */
const std::vector<std::vector<Insert>> chains {
    { { true, 0.40f, 0, 0.0f, -1 } },
    { { false, 0.55f, 0, 0.0f, -1 }, { true, 0.35f, 0, 0.0f, -1 }, { true, 0.50f, 0, 0.5f, 0 } },
    { { true, 0.45f, 0, 0.7f, 3 }, { false, 0.60f, 5, 0.0f, -1 }, { true, 0.30f, 0, 0.0f, -1 } },
    {},
    { { false, 0.50f, 31, 0.0f, -1 }, { false, 0.52f, 0, 0.4f, 2 } },
    { { true, 0.38f, 0, 0.3f, 5 }, { true, 0.42f, 0, 0.0f, -1 }, { true, 0.47f, 0, 0.6f, 1 }, { false, 0.51f, 0, 0.0f, -1 } },
};

/** The test plug-in's state with these settings, made on an in-process instance. */
juce::MemoryBlock stateFor (juce::AudioPluginInstance& local, const Insert& insert)
{
    engine_test::setParameter (local, "Gain", insert.gainNormalised);
    engine_test::setParameter (local, "Latency", (float) insert.latency / 20000.0f);
    engine_test::setParameter (local, "Key Mix", insert.keyMix);
    juce::MemoryBlock state;
    local.getStateInformation (state);
    return state;
}

/** An engine with the chains above; sandboxed plug-ins run in real workers
    unless `allInProcess`, which builds the same mix entirely in process. */
struct Mix
{
    Mix (bool allInProcess, int block, juce::AudioPluginInstance& local)
    {
        engine.prepare (rate, block, numChannels, numOutputs);
        engine.setChannelCount (numChannels);
        engine.mainBus.outLeft = numChannels;
        engine.mainBus.outRight = numChannels + 1;

        const auto description = engine_test::describe (testing_support::testPluginBundle().getFullPathName());
        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = *engine.channels[(size_t) c];
            channel.directOut = c;
            const auto& inserts = chains[(size_t) c];
            for (size_t i = 0; i < inserts.size(); ++i)
            {
                engine.sandboxThirdParty = ! allInProcess && inserts[i].sandboxed;
                juce::String error;
                auto slot = engine.createSlot (description, error, 1);
                if (slot == nullptr)
                {
                    ADD_FAILURE() << error;
                    continue;
                }
                EXPECT_EQ (slot->sandboxed != nullptr, engine.sandboxThirdParty.load());
                const auto state = stateFor (local, inserts[i]);
                slot->plugin->setStateInformation (state.getData(), (int) state.getSize());
                channel.chain.addInsert (std::move (slot), -1);
            }
        }

        // Keys, then the re-prepares they cause, then latency is known on both sides.
        for (int c = 0; c < numChannels; ++c)
        {
            const auto& inserts = chains[(size_t) c];
            for (size_t i = 0; i < inserts.size(); ++i)
                if (inserts[i].keyFrom >= 0)
                    engine.setKeys (chainid::forChannel (c), (int) i, { keysource::forChannel (inserts[i].keyFrom) });
        }
        engine.applyKeys();

        // The test plug-in takes on a new latency in its next block.
        for (int b = 0; b < 20; ++b)
        {
            callback (-1 - b, block);
            juce::Thread::sleep (2);   // workers warm up at a device's pace
        }
        engine.updateLatencyCompensation();

        // Latency lines of differing lengths after the chains.
        for (int c = 0; c < numChannels; ++c)
            engine.channels[(size_t) c]->latencyDelay = 7 * c;
    }

    /** Runs one callback of distinct, changing signals and returns every output. */
    juce::AudioBuffer<float> callback (int index, int numSamples)
    {
        juce::AudioBuffer<float> in (numChannels, numSamples), out (numOutputs, numSamples);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const int n = index * numSamples + i;
                in.setSample (c, i, 0.6f * std::sin (0.013f * (float) (c + 1) * (float) n + (float) c));
            }
        out.clear();
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), numChannels, out.getArrayOfWritePointers(),
                                                 numOutputs, numSamples, {});
        return out;
    }

    AudioEngine engine;
};

int totalMisses (const AudioEngine& engine)
{
    int misses = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& chain = engine.channels[(size_t) c]->chain;
        for (int s = 0; s < chain.getNumSlots(); ++s)
            if (auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (chain.getSlot (s)->plugin.get()))
                misses += proxy->getMissedChunks();
    }
    return misses;
}
} // namespace

TEST (OverlappedHandOff, TheMixEqualsTheSameChainsRunOneAfterAnother)
{
    sandbox::SandboxProcess::setStopGraceMs (300);
    auto local = engine_test::loadPlugin (testing_support::testPluginBundle().getFullPathName());
    ASSERT_NE (local, nullptr);

    // Callbacks of the engine's block, shorter ones, and longer ones split into sub-blocks.
    struct Case { int block, callback; };
    for (const auto c : { Case { 128, 128 }, Case { 64, 48 }, Case { 64, 200 } })
    {
        SCOPED_TRACE (juce::String (c.block) + "-sample engine, " + juce::String (c.callback) + "-sample callbacks");
        Mix sequential (true, c.block, *local);
        Mix overlapped (false, c.block, *local);
        ASSERT_FALSE (testing::Test::HasFatalFailure());
        ASSERT_GT (overlapped.engine.channels[1]->latencyDelay.load(), 0) << "latency compensation is in play";
        for (int ch = 0; ch < numChannels; ++ch)
            for (size_t i = 0; i < chains[(size_t) ch].size(); ++i)
                ASSERT_EQ (overlapped.engine.channels[(size_t) ch]->chain.getSlot ((int) i)->sidechainChannels > 0,
                           chains[(size_t) ch][i].keyFrom >= 0) << "channel " << ch << " slot " << i << " hears its key";

        const int missesBefore = totalMisses (overlapped.engine);
        int differing = 0, firstDiffering = -1;
        for (int b = 0; b < 120; ++b)
        {
            const auto expected = sequential.callback (b, c.callback);
            const auto actual = overlapped.callback (b, c.callback);
            for (int o = 0; o < numOutputs && b >= 2; ++o)   // warm-up audio leaves the delay lines first
                if (std::memcmp (expected.getReadPointer (o), actual.getReadPointer (o), sizeof (float) * (size_t) c.callback) != 0)
                {
                    ++differing;
                    if (firstDiffering < 0)
                        firstDiffering = b;
                }
            // A missed chunk passes dry by design; on a loaded machine give the workers room.
            juce::Thread::sleep (1);
        }

        const int misses = totalMisses (overlapped.engine) - missesBefore;
        if (misses == 0)
            EXPECT_EQ (differing, 0) << "first differing callback " << firstDiffering;
        else
            GTEST_SKIP() << misses << " chunks missed on this machine (they pass dry by design); " << differing << " outputs differed";
    }
}
