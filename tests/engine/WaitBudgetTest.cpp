// All the waits of one callback on sandbox workers share its one budget: a
// chain of late sandboxed plug-ins never makes the callback itself late.

#include "engine/AudioEngine.h"
#include "platform/AudioThread.h"
#include "platform/Clock.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "tests/common/PacedThread.h"
#include "tests/common/TestSupport.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace cindral;

namespace
{
constexpr double rate = 48000.0;
// Real-time above the workers, as an audio server's thread is.
constexpr int deviceThreadPriority = 8;
} // namespace

TEST (WaitBudget, FourLatePluginsInSeriesOnABusNeverMakeTheCallbackLate)
{
    // Each plug-in needs 0.4 of the block in its worker: one alone is heard,
    // four in a row cannot all be. Waited for one after another, each with
    // a wait of its own, they made every callback run 1.6 periods or more.
    sandbox::SandboxProcess::setStopGraceMs (300);
    auto local = engine_test::loadPlugin (testing_support::testPluginBundle().getFullPathName());
    ASSERT_NE (local, nullptr);
    engine_test::setMode (*local, 3);
    engine_test::setParameter (*local, "Busy Share", 0.4f);
    juce::MemoryBlock state;
    local->getStateInformation (state);

    constexpr int frames = 128;
    constexpr int callbacks = 2000;
    AudioEngine engine;
    engine.prepare (rate, frames, 1, 2);
    engine.setChannelCount (1);
    engine.mainBus.outLeft = 0;
    engine.mainBus.outRight = 1;

    const auto description = engine_test::describe (testing_support::testPluginBundle().getFullPathName());
    std::vector<sandbox::SandboxedPlugin*> proxies;
    for (int i = 0; i < 4; ++i)
    {
        juce::String error;
        auto slot = engine.createSlot (description, error, 2);
        ASSERT_NE (slot, nullptr) << error;
        ASSERT_NE (slot->sandboxed, nullptr) << "runs in a worker";
        slot->plugin->setStateInformation (state.getData(), (int) state.getSize());
        proxies.push_back (dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get()));
        engine.mainBus.chain.addInsert (std::move (slot), -1);
    }

    juce::AudioBuffer<float> in (2, frames), out (2, frames);
    for (int i = 0; i < frames; ++i)
        in.setSample (0, i, 0.25f), in.setSample (1, i, -0.25f);
    std::vector<double> seconds;
    seconds.reserve (callbacks);
    const double period = frames / rate;
    testing_support::PacedThread paced (period, callbacks, [&] (std::int64_t)
    {
        const auto start = platform::clockTicks();
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, frames, {});
        seconds.push_back (platform::ticksToSeconds (platform::clockTicks() - start));
    });
    ASSERT_NE (platform::startAudioThread (paced, deviceThreadPriority), platform::AudioThreadKind::notStarted);
    while (paced.isThreadRunning())
        juce::Thread::sleep (20);

    // The waits end half a period in; each own wait made every callback run
    // 1.6 periods or more. The bound is generous only for what a shared,
    // busy machine (or a sanitizer's build) does to any real-time thread now
    // and then, real-time throttling alone holding one up for 50 ms: the
    // typical callback well within the period, and three in four at least.
    ASSERT_EQ ((int) seconds.size(), callbacks);
    int over = 0;
    double sum = 0.0;
    for (const auto s : seconds)
    {
        over += s > period ? 1 : 0;
        sum += s;
    }
    std::sort (seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const auto figures = juce::String (over) + " callbacks over the " + juce::String (period * 1000.0, 2) + " ms period; mean "
                       + juce::String (sum / callbacks * 1000.0, 2) + " ms, median " + juce::String (median * 1000.0, 2)
                       + " ms, longest " + juce::String (seconds.back() * 1000.0, 2) + " ms";
    EXPECT_LE (median, 0.75 * period) << figures;
    EXPECT_LE (over, callbacks / 4) << figures;

    // The first is heard; the others pass dry when the budget is spent, and
    // every worker goes on answering.
    int missed = 0;
    for (auto* proxy : proxies)
    {
        ASSERT_NE (proxy, nullptr);
        EXPECT_FALSE (proxy->hasFailed());
        missed += proxy->getMissedChunks();
    }
    EXPECT_GT (missed, 0);
    for (int s = 0; s < engine.mainBus.chain.getNumSlots(); ++s)
        EXPECT_FALSE (engine.mainBus.chain.getSlot (s)->faulted.load()) << "slot " << s;
}
