// A sandboxed plug-in that keeps answering, but too late to be heard, is told:
// the window's health sweep faults it "Used too much CPU", while one that is
// late only now and then never is. Real workers of the test plug-in in Busy
// mode, side by side, paced 128-frame blocks on a real-time thread, and the
// window's own timer ticks.

#include "engine/EngineIds.h"
#include "platform/AudioThread.h"
#include "platform/Clock.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "sandbox/SandboxWorker.h"
#include "tests/common/BareSeries.h"
#include "tests/common/PacedThread.h"
#include "tests/common/PluginSupport.h"
#include "tests/ui/main/ControllerFixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace cindral;

namespace
{
constexpr double rate = 48000.0;
constexpr int frames = 128;
constexpr int blocks = 3000;
// Real-time above the workers, as an audio server's thread is.
constexpr int deviceThreadPriority = 8;

class LatePlugins : public main_test::ControllerFixture
{
protected:
    LatePlugins() { sandbox::SandboxProcess::setStopGraceMs (300); }

    ~LatePlugins() override
    {
        controller.reset();
        engine.reset();
        EXPECT_TRUE (sandbox::SandboxProcess::waitForEndedWorkers (5000));
    }

    /** The test plug-in in Busy mode, spinning for `share` of each block, in a worker on `channel`. */
    InsertSlot* addBusy (int channel, float share)
    {
        auto local = testing_support::loadPlugin (testing_support::testPluginBundle().getFullPathName());
        if (local == nullptr)
            return nullptr;
        testing_support::setParameter (*local, "Mode", 3.0f / 7.0f);
        testing_support::setParameter (*local, "Busy Share", share);
        juce::MemoryBlock state;
        local->getStateInformation (state);

        const auto description = testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
        juce::String error;
        auto slot = engine->createSlot (description, error, 1);
        if (slot == nullptr || slot->sandboxed == nullptr)
        {
            ADD_FAILURE() << "no sandboxed slot: " << error;
            return nullptr;
        }
        slot->plugin->setStateInformation (state.getData(), (int) state.getSize());
        auto& chain = engine->channels[(size_t) channel]->chain;
        chain.addInsert (std::move (slot), -1);
        return chain.getSlot (chain.getNumSlots() - 1);
    }
};

TEST_F (LatePlugins, OneThatMissesMostChunksIsToldWithinASecondAndOneLateNowAndThenNever)
{
    // The share of each block the plug-in spins for, in its worker. The
    // callback waits up to half the block: 0.55 and 0.7 come back too late
    // nearly every time yet under the CPU rule's 0.8, and are told within a
    // second of looks from the first health sweep; 0.9 is over the CPU rule.
    // withinMs 0: within a second of looks from the first health sweep.
    struct Case { float share; bool told; double withinMs; };
    const std::array<Case, 5> cases { {
        { 0.30f, false, 0.0 },
        { 0.45f, false, 0.0 },
        { 0.55f, true, 0.0 },
        { 0.70f, true, 0.0 },
        { 0.90f, true, 1000.0 },
    } };

    engine->prepare (rate, frames, 8, 8);
    engine->setChannelCount (8);
    std::array<InsertSlot*, cases.size()> slots {};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        slots[i] = addBusy ((int) i, cases[i].share);
        ASSERT_NE (slots[i], nullptr);
    }
    build();

    juce::AudioBuffer<float> in (8, frames), out (8, frames);
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < frames; ++i)
            in.setSample (c, i, 0.1f * (float) (c + 1));
    testing_support::PacedThread paced (frames / rate, blocks, [&] (std::int64_t)
    {
        engine->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 8, out.getArrayOfWritePointers(), 8, frames, {});
    });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_NE (platform::startAudioThread (paced, deviceThreadPriority), platform::AudioThreadKind::notStarted);

    // The window's timer, tick by tick, every 33 ms for as long as the blocks run.
    std::array<double, cases.size()> toldAfter {};
    toldAfter.fill (-1.0);
    std::vector<double> ticks;
    while (paced.isThreadRunning())
    {
        controller->timerCallback();
        const auto now = juce::Time::getMillisecondCounterHiRes() - start;
        ticks.push_back (now);
        for (size_t i = 0; i < cases.size(); ++i)
            if (toldAfter[i] < 0.0 && slots[i]->faulted.load())
                toldAfter[i] = now;
        juce::Thread::sleep (33);
    }

    // The health sweep comes every tenth tick: on a busy machine the ticks
    // come later, and the verdict with them.
    double sweepEvery = 0.0;
    for (size_t t = 10; t < ticks.size(); ++t)
        sweepEvery = juce::jmax (sweepEvery, ticks[t] - ticks[t - 10]);

    // Then the same work without Pondera: bare partners spinning for the same
    // shares, woken side by side each period, as the machine lets them.
    std::vector<float> shares;
    for (const auto& c : cases)
        shares.push_back (c.share);
    testing_support::BareSeries bareSide (frames / rate, shares, deviceThreadPriority, sandbox::SandboxWorker::audioPriority,
                                          testing_support::BareSeries::Order::side);
    bareSide.run (blocks / 2);

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE ("busy share " + juce::String (c.share, 2) + ", a sweep every " + juce::String (juce::roundToInt (sweepEvery)) + " ms at most");
        auto& slot = *slots[i];
        const int dry = slot.sandboxed->getMissedChunks();
        std::printf ("busy share %.2f: %d of %d blocks missed, %s\n", (double) c.share, dry, blocks,
                     toldAfter[i] < 0.0 ? "not faulted"
                                        : (juce::String ("faulted (reason ") + juce::String (static_cast<int> (slot.faultReason.load()))
                                           + ") after " + juce::String (juce::roundToInt (toldAfter[i])) + " ms").toRawUTF8());

        if (! c.told)
        {
            // Until the plug-ins over their time are told, all five share the
            // machine: were a bare partner of the same share, beside the
            // others, to answer later than half the block on a third of the
            // periods, most of this one's chunks could be late for the
            // machine alone, and being told would be right there. Otherwise
            // it is never told.
            const auto half = (std::int64_t) (0.5 * frames / rate * (double) platform::clockTicksPerSecond());
            const int bareLate = bareSide.notDoneBy (i, half);
            std::printf ("  a bare partner of the same share, beside the others, answered after half the block %d of %d times\n",
                         bareLate, bareSide.periodsRun());
            if (3 * bareLate < bareSide.periodsRun())
            {
                EXPECT_FALSE (slot.faulted.load()) << "the bare partner was late " << bareLate << " times";
            }
            continue;
        }
        EXPECT_TRUE (slot.faulted.load());
        EXPECT_EQ (slot.faultReason.load(), fault::Reason::tooMuchCpu);
        EXPECT_EQ (slot.faultText(), "Used too much CPU and was bypassed. Your audio kept playing.");
        // Within a second of looks from the first sweep, which itself comes
        // a sweep in: 1.7 s with the window's 340 ms sweeps.
        EXPECT_LE (toldAfter[i], c.withinMs > 0.0 ? c.withinMs : 1000.0 + 2.0 * sweepEvery);
        EXPECT_TRUE (slot.sandboxed->hasFailed() == false) << "too slow is not stopped: the worker carries on";
    }
}

TEST_F (LatePlugins, AChainThatNeedsMoreTimeThanTheBufferGivesIsToldOnTheBannerAndNothingIsBypassed)
{
    // Four plug-ins in series on one channel, each needing 0.4 of the
    // block: the first is heard, the callback has no time left for the
    // last, and the window says so, while every plug-in keeps its place.
    engine->prepare (rate, frames, 8, 8);
    engine->setChannelCount (1);
    std::array<InsertSlot*, 4> slots {};
    for (auto& slot : slots)
    {
        slot = addBusy (0, 0.4f);
        ASSERT_NE (slot, nullptr);
    }
    auto& window = build();

    juce::AudioBuffer<float> in (8, frames), out (8, frames);
    for (int i = 0; i < frames; ++i)
        in.setSample (0, i, 0.1f);
    testing_support::PacedThread paced (frames / rate, 1500, [&] (std::int64_t)
    {
        engine->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 8, out.getArrayOfWritePointers(), 8, frames, {});
    });
    ASSERT_NE (platform::startAudioThread (paced, deviceThreadPriority), platform::AudioThreadKind::notStarted);
    while (paced.isThreadRunning())
    {
        controller->timerCallback();
        juce::Thread::sleep (33);
    }

    auto& banner = window.getBanner();
    EXPECT_TRUE (banner.isVisible());
    EXPECT_EQ (banner.getTone(), RouteBanner::Tone::amber);
    EXPECT_EQ (banner.getTitle(), engine->chainName (0) + " needs more time than the buffer gives");
    EXPECT_TRUE (banner.getDetail().endsWith ("dry. A larger buffer or fewer sandboxed plug-ins in series mends it."))
        << banner.getDetail();
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_FALSE (slots[i]->faulted.load()) << "plug-in " << i + 1 << " was bypassed, reason "
                                                << static_cast<int> (slots[i]->faultReason.load());
    EXPECT_GT (slots.back()->sandboxed->getMissedChunks(), 750) << "the last plays dry";
}
} // namespace
