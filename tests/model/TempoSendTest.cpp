/*
 * Drives a user key's setTempo against real plug-in instances and reads the result back from the
 * control text they show. The fixture puts two channels in use and makes key 0 a setTempo key.
 * Each test places a plug-in under a uid, points the key's taps at that uid and a parameter index,
 * then sets a tempo. The first test runs its plug-ins in this process, the second through a
 * sandbox proxy whose worker is later stopped.
 */
#include "model/UserKeys.h"

#include "engine/AudioEngine.h"
#include "sandbox/PluginControls.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxProcess.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace
{
int indexOf (juce::AudioProcessor& plugin, const juce::String& name)
{
    auto* parameter = testing_support::findParameter (plugin, name);
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}

/** The number a control shows, as the plug-in itself (or its worker) reports it. */
double shown (juce::AudioPluginInstance& plugin, int index)
{
    for (const auto& c : cindral::controls::list (plugin))
        if (c.index == index)
            return cindral::controls::numberIn (c.text, false);
    // A control that is not listed gives -1, far outside the ranges the tests accept, so it fails
    // them.
    return -1.0;
}

struct TempoSendTest : ::testing::Test
{
    TempoSendTest()
    {
        model_test::useChannels (engine, 2);
        engine.userKeys.keys[0].kind = cindral::UserKey::Kind::setTempo;
    }

    juce::AudioPluginInstance& place (std::unique_ptr<cindral::InsertSlot> slot, const juce::String& uid)
    {
        slot->uid = uid;
        // Taken before the move below, which leaves slot empty. The reference holds only while the
        // chain keeps the slot.
        auto& plugin = *slot->plugin;
        engine.channels[0]->chain.addInsert (std::move (slot), -1);
        return plugin;
    }

    cindral::AudioEngine engine;
};
} // namespace

TEST_F (TempoSendTest, DelayTargetsInProcessShowTheTimeOrTheTempo)
{
    auto& timed = place (model_test::testPluginSlot(), "a00000000001");
    auto& tempo = place (model_test::testPluginSlot(), "a00000000002");
    const int latency = indexOf (timed, "Latency");
    ASSERT_GE (latency, 0);

    // The true flag asks for a time: 60000 / 120 * 1.0 = 500 ms. With false the target gets the
    // BPM itself.
    engine.userKeys.keys[0].taps = { { "a00000000001", latency, "Latency", true, 1.0 },
                                     { "a00000000002", latency, "Latency", false, 1.0 } };
    engine.userKeys.setTempo (engine, 0, 120.0);
    EXPECT_NEAR (shown (timed, latency), 500.0, 25.0) << "a quarter note at 120 BPM";
    EXPECT_NEAR (shown (tempo, latency), 120.0, 6.0);

    // 300 is clamped to 240 first, so the time is 60000 / 240 * 0.5 = 125 ms.
    engine.userKeys.keys[0].taps[0].note = 0.5;
    engine.userKeys.setTempo (engine, 0, 300.0);
    EXPECT_NEAR (shown (timed, latency), 125.0, 7.0) << "an eighth note at the clamped 240 BPM";
    EXPECT_NEAR (shown (tempo, latency), 240.0, 12.0);
}

TEST_F (TempoSendTest, ASandboxedDelayTargetIsSetByItsWorker)
{
    cindral::sandbox::SandboxProcess::setStopGraceMs (300);
    auto description = model_test::describe (testing_support::testPluginBundle().getFullPathName());
    ASSERT_NE (description, nullptr);

    juce::String error;
    auto proxy = cindral::sandbox::createSandboxedPlugin (*description, 48000.0, 512, 1, error);
    ASSERT_NE (proxy, nullptr) << error;
    // The slot takes over the proxy below, so the pointer needed to stop the process is kept here.
    auto* worker = proxy.get();
    auto slot = std::make_unique<cindral::InsertSlot>();
    slot->description = *description;
    slot->setPlugin (std::move (proxy));
    auto& plugin = place (std::move (slot), "b00000000001");

    // An in-process instance supplies the parameter index, which then addresses the proxy.
    auto here = model_test::testPluginSlot();
    const int latency = indexOf (*here->plugin, "Latency");
    engine.userKeys.keys[0].taps = { { "b00000000001", latency, "Latency", true, 1.0 } };
    engine.userKeys.setTempo (engine, 0, 100.0);

    EXPECT_NEAR (shown (plugin, latency), 600.0, 30.0) << "a quarter note at 100 BPM, read back from the worker";

    worker->getProcess()->stop();
    const auto before = juce::Time::getMillisecondCounterHiRes();
    engine.userKeys.setTempo (engine, 0, 120.0);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0) << "a gone worker is skipped, not waited for";
    // The key keeps the new tempo even when its target could not take it.
    EXPECT_EQ (engine.userKeys.keys[0].bpm, 120.0);

    // The chain must let go of the proxy before the wait for ended workers; worker and plugin are
    // not to be used after this.
    engine.channels[0]->chain.clearInserts();
    EXPECT_TRUE (cindral::sandbox::SandboxProcess::waitForEndedWorkers (5000));
    EXPECT_EQ (testing_support::collectEndedChildren().joinIntoString (", "), "") << "the worker was left unreaped";
}
