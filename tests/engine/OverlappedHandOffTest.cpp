// The callback hands audio to every channel's sandbox workers before it waits
// for any of them: the mix must come out exactly as if the channels had run
// one after another, keys and latency compensation included.

#include "engine/AudioEngine.h"
#include "sandbox/AnswerWatch.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "platform/AudioThread.h"
#include "tests/common/PacedThread.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <signal.h>
#include <vector>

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
    { { false, 0.55f, 0, 0.0f, -1 }, { true, 0.35f, 9, 0.0f, -1 }, { true, 0.50f, 0, 0.5f, 0 } },
    { { true, 0.45f, 12, 0.7f, 3 }, { false, 0.60f, 5, 0.0f, -1 }, { true, 0.30f, 0, 0.0f, -1 } },
    {},
    { { false, 0.50f, 31, 0.0f, -1 }, { false, 0.52f, 0, 0.4f, 2 } },
    { { true, 0.38f, 0, 0.3f, 5 }, { true, 0.42f, 3, 0.0f, -1 }, { true, 0.47f, 0, 0.6f, 1 }, { false, 0.51f, 0, 0.0f, -1 } },
};

/** The latency a channel's plug-ins report together, from the table. */
int latencyOf (int channel)
{
    int total = 0;
    for (const auto& insert : chains[(size_t) channel])
        total += insert.latency;
    return total;
}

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
    with their hand-offs overlapped, unless `reference`, which builds the same
    mix entirely in process and runs the channels one after another. */
struct Mix
{
    Mix (bool reference, int block, juce::AudioPluginInstance& local)
    {
        engine.overlapHandOffsForTests = ! reference;
        // Generous, so that no worker misses a chunk however busy the machine:
        // a miss passes dry by design and would make the mixes differ.
        engine.sandboxWaitBudgetForTests = 10.0;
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
                engine.sandboxThirdParty = ! reference && inserts[i].sandboxed;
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

        // The test plug-in takes on its latency when it is activated, which
        // its host learns a moment later, in process and in the worker alike;
        // preparing again then reports it, through the worker or not.
        testing_support::settleMessages (200);
        engine.prepare (rate, block, numChannels, numOutputs);
        for (int b = 0; b < 4; ++b)
            callback (-1 - b, block);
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

/** The test plug-in in this process, where the states the workers get are
    made; workers stopped by a test get a short grace to quit. */
std::unique_ptr<juce::AudioPluginInstance> localTestPlugin()
{
    sandbox::SandboxProcess::setStopGraceMs (300);
    return engine_test::loadPlugin (testing_support::testPluginBundle().getFullPathName());
}

/** Every chunk the engine's workers missed, leaving out `except`'s. */
int totalMisses (const AudioEngine& engine, const sandbox::SandboxedPlugin* except = nullptr)
{
    int misses = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& chain = engine.channels[(size_t) c]->chain;
        for (int s = 0; s < chain.getNumSlots(); ++s)
            if (auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (chain.getSlot (s)->plugin.get()); proxy != except)
                misses += proxy != nullptr ? proxy->getMissedChunks() : 0;
    }
    return misses;
}
} // namespace

TEST (OverlappedHandOff, TheMixEqualsTheSameChainsRunOneAfterAnother)
{
    auto local = localTestPlugin();
    ASSERT_NE (local, nullptr);

    // Callbacks of the engine's block, shorter ones, and longer ones split into sub-blocks.
    struct Case { int block, callback; };
    for (const auto c : { Case { 128, 128 }, Case { 64, 48 }, Case { 64, 200 } })
    {
        SCOPED_TRACE (juce::String (c.block) + "-sample engine, " + juce::String (c.callback) + "-sample callbacks");
        Mix sequential (true, c.block, *local);
        Mix overlapped (false, c.block, *local);
        ASSERT_FALSE (testing::Test::HasFatalFailure());
        for (int ch = 0; ch < numChannels; ++ch)
        {
            SCOPED_TRACE ("channel " + juce::String (ch));
            // The latency the plug-ins reported, through their workers or not, is compensated alike.
            EXPECT_EQ (overlapped.engine.channels[(size_t) ch]->chain.getLatencySamples(), latencyOf (ch));
            EXPECT_EQ (sequential.engine.channels[(size_t) ch]->chain.getLatencySamples(), latencyOf (ch));
            EXPECT_EQ (overlapped.engine.channels[(size_t) ch]->latencyDelay.load(),
                       sequential.engine.channels[(size_t) ch]->latencyDelay.load());
            for (size_t i = 0; i < chains[(size_t) ch].size(); ++i)
                ASSERT_EQ (overlapped.engine.channels[(size_t) ch]->chain.getSlot ((int) i)->sidechainChannels > 0,
                           chains[(size_t) ch][i].keyFrom >= 0) << "slot " << i << " hears its key";
        }

        int differing = 0, firstDiffering = -1;
        for (int b = 0; b < 120; ++b)
        {
            const auto expected = sequential.callback (b, c.callback);
            const auto actual = overlapped.callback (b, c.callback);
            for (int o = 0; o < numOutputs; ++o)
                if (std::memcmp (expected.getReadPointer (o), actual.getReadPointer (o), sizeof (float) * (size_t) c.callback) != 0)
                {
                    ++differing;
                    if (firstDiffering < 0)
                        firstDiffering = b;
                }
        }

        EXPECT_EQ (totalMisses (overlapped.engine), 0) << "a worker missed even the generous budget";
        EXPECT_EQ (differing, 0) << "outputs differ from callback " << firstDiffering;
    }
}

TEST (OverlappedHandOff, AWorkerThatStopsAnsweringCostsTheCallbackOneBudgetAndStallsAlone)
{
    auto local = localTestPlugin();
    ASSERT_NE (local, nullptr);

    constexpr int block = 128;
    constexpr double budget = 0.05;
    Mix sequential (true, block, *local);
    Mix overlapped (false, block, *local);
    ASSERT_FALSE (testing::Test::HasFatalFailure());
    overlapped.engine.sandboxWaitBudgetForTests = budget;

    // The first of channel 2's two sandboxed plug-ins, frozen.
    auto& frozenSlot = *overlapped.engine.channels[2]->chain.getSlot (0);
    auto* frozen = dynamic_cast<sandbox::SandboxedPlugin*> (frozenSlot.plugin.get());
    ASSERT_NE (frozen, nullptr);
    ASSERT_EQ (::kill (frozen->getProcess()->getWorkerPid(), SIGSTOP), 0);

    double longest = 0.0;
    int compared = 0;
    std::vector<int> differing;   // channels other than 2 that differ where they should not
    bool missedBefore = false;
    int callbacks = 0;
    for (int b = 0; b < 1000 && ! frozenSlot.faulted.load(); ++b, ++callbacks)
    {
        const int othersBefore = totalMisses (overlapped.engine, frozen);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto actual = overlapped.callback (b, block);
        longest = juce::jmax (longest, juce::Time::getMillisecondCounterHiRes() - start);
        const auto expected = sequential.callback (b, block);

        // The callback that ran out of budget left the plug-ins after the
        // frozen one unanswered too, and one still behind at the next post
        // misses that chunk as well (on a busy machine): such blocks pass dry
        // and leave a plug-in's delay a block apart for a block. Every other
        // callback sounds as the reference on every other channel.
        const bool missed = totalMisses (overlapped.engine, frozen) != othersBefore;
        if (! missed && ! missedBefore)
        {
            ++compared;
            for (int o = 0; o < numChannels; ++o)
                if (o != 2 && std::memcmp (expected.getReadPointer (o), actual.getReadPointer (o), sizeof (float) * block) != 0)
                    differing.push_back (o);
        }
        missedBefore = missed;
        juce::Thread::sleep (5);
    }

    ASSERT_TRUE (frozenSlot.faulted.load()) << "the frozen worker was never given up on";
    EXPECT_EQ (frozenSlot.faultReason.load(), fault::Reason::sandboxStalled);
    EXPECT_GE (frozen->getMissedChunks(), 1);
    EXPECT_LE (frozen->getMissedChunks(), callbacks) << "one miss a callback: a worker still behind is not waited for again";
    EXPECT_LT (longest, 2000.0 * budget) << "a callback waited more than its one budget";
    EXPECT_GE (compared, 4);
    EXPECT_TRUE (differing.empty()) << differing.size() << " outputs differ, first on channel " << differing.front();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto& chain = overlapped.engine.channels[(size_t) ch]->chain;
        for (int s = 0; s < chain.getNumSlots(); ++s)
            EXPECT_TRUE (chain.getSlot (s) == &frozenSlot || ! chain.getSlot (s)->faulted.load())
                << "channel " << ch << " slot " << s << " faulted";
    }
}

TEST (OverlappedHandOff, AWorkerSlowerThanTheBudgetHoldsBackNoOtherChannelsNextPlugin)
{
    // Channel 0's plug-in works longer than the callback's whole budget on
    // every block; channel 1 runs two healthy ones. The second of those is
    // handed its audio only once the first has answered: were it kept until
    // the slow one had been waited for, the budget would be spent before it
    // began, every block. A late worker is no stopped one: the slow plug-in
    // misses its chunks, which pass dry, and is never given up on, and the
    // healthy ones, whatever a busy machine makes them miss, answer again.
    auto local = localTestPlugin();
    ASSERT_NE (local, nullptr);

    constexpr int block = 1024;
    // A third of the block: the slow plug-in's 0.7 must miss it even when a
    // busy machine wakes the callback several milliseconds late.
    constexpr double budget = 0.006;
    AudioEngine engine;
    engine.sandboxWaitBudgetForTests = budget;
    engine.prepare (rate, block, 2, 2);
    engine.setChannelCount (2);

    const auto description = engine_test::describe (testing_support::testPluginBundle().getFullPathName());
    auto add = [&] (int channel, bool busy)
    {
        engine_test::setParameter (*local, "Mode", busy ? 3.0f / 7.0f : 0.0f);
        // Far longer than the callback's budget (0.28 of the block) but, in its
        // own worker, under the 0.8 that makes a plug-in too hungry to keep.
        engine_test::setParameter (*local, "Busy Share", 0.7f);
        // -6 dB each, so that an answered block is told from a dry one.
        engine_test::setParameter (*local, "Gain", (-6.0f + 60.0f) / 72.0f);
        juce::MemoryBlock state;
        local->getStateInformation (state);
        juce::String error;
        auto slot = engine.createSlot (description, error, 1);
        ASSERT_NE (slot, nullptr) << error;
        ASSERT_NE (slot->sandboxed, nullptr);
        slot->plugin->setStateInformation (state.getData(), (int) state.getSize());
        engine.channels[(size_t) channel]->chain.addInsert (std::move (slot), -1);
    };
    add (0, true);
    add (1, false);
    add (1, false);
    ASSERT_FALSE (testing::Test::HasFatalFailure());

    auto& slow = *engine.channels[0]->chain.getSlot (0);
    auto* slowProxy = dynamic_cast<sandbox::SandboxedPlugin*> (slow.plugin.get());
    ASSERT_NE (slowProxy, nullptr);
    juce::AudioBuffer<float> in (2, block), out (2, block);
    for (int i = 0; i < block; ++i)
        in.setSample (0, i, 0.1f), in.setSample (1, i, 0.2f);

    // Channel 1 is mono: its direct output 1, with nothing else on it,
    // carries it through both plug-ins.
    engine.mainBus.outLeft = -1;
    engine.mainBus.outRight = -1;
    engine.channels[1]->directOut = 1;
    engine.channels[1]->directOutPre = true;
    const float bothAnswered = 0.2f * juce::Decibels::decibelsToGain (-12.0f);

    // Well past the watch's grace, which would give up on a stopped worker;
    // 30 ms apart, time for the slow worker to finish, so that it is waited
    // for again next time. On a real-time thread, as a device calls: a busy
    // machine that held the callback up for longer than the slow plug-in
    // works would find it answered, and its budget spent before the healthy
    // ones began.
    constexpr double every = 0.03;
    const int callbacks = juce::jmax (40, (int) (4 * sandbox::AnswerWatch::graceMs / 1000.0 / every));
    std::atomic<int> healthyAnswered { 0 }, called { 0 };
    testing_support::PacedThread device (every, callbacks, [&] (std::int64_t)
    {
        out.clear();
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, block, {});
        if (called++ >= 10 && std::abs (out.getSample (1, block - 1) - bothAnswered) < 1.0e-4f)
            ++healthyAnswered;
    });
    ASSERT_NE (platform::startAudioThread (device, 8), platform::AudioThreadKind::notStarted);
    while (device.isThreadRunning())
        juce::Thread::sleep (20);

    EXPECT_GT (slowProxy->getMissedChunks(), 0) << "the slow plug-in's late chunks pass dry and are counted";
    EXPECT_FALSE (slow.faulted.load()) << "the slow plug-in answers, late: it was given up on (reason "
                                       << static_cast<int> (slow.faultReason.load()) << ")";
    EXPECT_TRUE (slowProxy->getProcess()->isRunning());
    for (int s = 0; s < 2; ++s)
    {
        const auto& healthy = *engine.channels[1]->chain.getSlot (s);
        EXPECT_FALSE (healthy.faulted.load()) << "channel 1's plug-in " << s << " was given up on (reason "
                                              << static_cast<int> (healthy.faultReason.load()) << ") after " << callbacks << " callbacks";
    }
    EXPECT_GT (healthyAnswered.load(), 0) << "channel 1's plug-ins never answered in " << callbacks << " callbacks";

    // The healthy ones answer again whatever they missed before; called from
    // a real-time thread too. From the test's own, on two cores with one busy
    // with the slow worker, the machine held each callback up until the slow
    // one had answered (15 ms where the budget is 6): the slow plug-in was
    // heard and channel 1's first one was cut, callback after callback.
    std::atomic<bool> answeredAgain { false };
    testing_support::PacedThread again (every, 200, [&] (std::int64_t)
    {
        if (answeredAgain.load())
            return;
        out.clear();
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, block, {});
        if (std::abs (out.getSample (1, block - 1) - bothAnswered) < 1.0e-4f)
            answeredAgain = true;
    });
    ASSERT_NE (platform::startAudioThread (again, 8), platform::AudioThreadKind::notStarted);
    while (again.isThreadRunning() && ! answeredAgain.load())
        juce::Thread::sleep (20);
    again.stopThread (1000);
    EXPECT_TRUE (answeredAgain.load());
}
