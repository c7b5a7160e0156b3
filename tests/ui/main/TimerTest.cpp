// The UI timer, driven tick by tick over a real engine: what each tick
// number does, the plug-in health sweep with real sandbox workers, and that
// reading the chains thirty times a second never makes one play dry.

#include "engine/EngineIds.h"
#include "sandbox/PluginControls.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "tests/common/PluginSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "tests/ui/main/ControllerFixture.h"
#include "ui/main/TickSchedule.h"

#include <signal.h>
#include <signal.h>
#include <thread>

using namespace cindral;

namespace
{
class Timer : public main_test::ControllerFixture {};

TEST (TickSchedule, EachJobRunsAtItsShareOfTheTicks)
{
    // Counted over the autosave period from the first tick: each job's share
    // follows from its period, and no two tenth-tick jobs fall apart.
    int live = 0, focus = 0, recording = 0, keys = 0, tenth = 0, welcome = 0, saves = 0;
    for (int tick = 1; tick <= 3600; ++tick)
    {
        const auto w = ticks::workFor (tick);
        live += w.liveModel;
        focus += w.focusRoles;
        recording += w.recordingStatus;
        keys += w.sidechainKeys;
        tenth += w.tenth;
        welcome += w.welcomeRefresh;
        saves += w.autosave;
        EXPECT_EQ (w.focusRoles, w.tenth) << tick;
        EXPECT_FALSE (w.recordingStatus && w.tenth) << "recording status is offset from the tenth-tick work";
    }
    EXPECT_EQ (live, 3600 / 3);
    EXPECT_EQ (focus, 3600 / 10);
    EXPECT_EQ (recording, 3600 / 10);
    EXPECT_EQ (keys, 3600 / 5);
    EXPECT_EQ (welcome, 3600 / 30);
    EXPECT_EQ (saves, 1);

    // The first tick is 1: the first ticks that do each job.
    auto first = [] (auto pick) { for (int t = 1;; ++t) if (pick (ticks::workFor (t))) return t; };
    EXPECT_EQ (first ([] (auto w) { return w.sidechainKeys; }), 2);
    EXPECT_EQ (first ([] (auto w) { return w.liveModel; }), 3);
    EXPECT_EQ (first ([] (auto w) { return w.recordingStatus; }), 5);
    EXPECT_EQ (first ([] (auto w) { return w.tenth; }), 10);
    EXPECT_EQ (first ([] (auto w) { return w.autosave; }), 3600);
}

TEST_F (Timer, TheStripsAreRebuiltOnlyWhenTheLayoutChanges)
{
    auto& w = build();
    ASSERT_EQ (w.getStrips().size(), 8);
    auto* firstStrip = w.getStrips()[0];

    engine->channels[2]->name = "Vocal";
    tickTimes (3);
    EXPECT_EQ (w.getStrips()[0], firstStrip) << "a rename rebuilds nothing";

    juce::String error;
    ASSERT_TRUE (engine->setChannelStereo (3, true, error)) << error;
    tickTimes (1);
    EXPECT_EQ (w.getStrips().size(), 7) << "channel 4 became the right half of channel 3";
    EXPECT_EQ (w.getLayoutPairs(), "----a---");

    const int bus = engine->addAuxBus ("Wedge", false, true);
    ASSERT_GE (bus, 0);
    tickTimes (1);
    EXPECT_EQ (w.getBusStrips().size(), 1);
    EXPECT_EQ (w.getTargetButtons().size(), 2);
}

TEST_F (Timer, NoLiveModelIsBuiltWhileNobodyReadsIt)
{
    auto& w = build();
    tickTimes (30);
    EXPECT_EQ (w.remoteState(), "{}") << "remote off and volunteer view hidden";

    ASSERT_TRUE (w.switchRemote (true));
    engine->channels[0]->name = "Pastor";
    tickTimes (3);
    const auto state = juce::JSON::parse (w.remoteState());
    ASSERT_TRUE (state.isObject()) << w.remoteState();
    EXPECT_EQ (state["channels"][0]["name"].toString(), "Pastor");
    w.switchRemote (false);
}

TEST_F (Timer, TheWelcomePageTakesTheInputMetersWhileItShows)
{
    auto& w = build();
    w.getWelcomeView().setVisible (true);
    auto& ch = *engine->channels[1];
    ch.peakLeft = 0.5f;
    ch.peakRight = 0.25f;
    tickTimes (1);
    ASSERT_EQ (w.getWelcomeView().levels.size(), 8);
    EXPECT_FLOAT_EQ (w.getWelcomeView().levels[1], 0.5f);
    EXPECT_GT (w.getWelcomeView().lastSound[1], 0.0);
    EXPECT_EQ (w.getWelcomeView().lastSound[2], 0.0);
    EXPECT_EQ (ch.peakLeft.load(), 0.0f) << "the peak was taken";

    tickTimes (2);
    EXPECT_NEAR (w.getWelcomeView().levels[1], 0.5f * 0.86f * 0.86f, 1.0e-6f);

    // The strip meters stand still meanwhile: the peaks went to the page.
    ch.peakLeft = 0.9f;
    tickTimes (1);
    EXPECT_EQ (ch.peakLeft.load(), 0.0f);
    EXPECT_FLOAT_EQ (w.getWelcomeView().levels[1], 0.9f);
}

/** An in-process plug-in that counts the blocks it processed. */
class CountingPlugin : public mixer_test::QuietPlugin
{
public:
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { ++blocks; }
    std::atomic<int> blocks { 0 };
};

TEST_F (Timer, ReadingTheChainsNeverMakesOnePlayDry)
{
    auto& w = build();
    CountingPlugin* counters[3] {};
    InsertChain* chains[] { &engine->channels[0]->chain, &engine->channels[5]->chain, &engine->mainBus.chain };
    for (int i = 0; i < 3; ++i)
    {
        auto slot = std::make_unique<InsertSlot>();
        auto plugin = std::make_unique<CountingPlugin>();
        counters[i] = plugin.get();
        slot->setPlugin (std::move (plugin));
        chains[i]->addInsert (std::move (slot), -1);
    }

    // The audio side runs block after block on its own thread while the
    // timer reads every chain (health sweep and slot rows on every tenth tick).
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // A plug-in plays one silent block when it is prepared, off the audio
    // thread; only the engine's blocks count here.
    std::vector<int> before;
    for (auto* c : counters)
        before.push_back (c->blocks.load());
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> in (8, 256), out (8, 256);
        in.clear();
        while (! stop.load())
        {
            engine->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 8, out.getArrayOfWritePointers(), 8, 256, {});
            ++blocks;
        }
    });
    for (int i = 0; i < 400; ++i)
        w.timerCallback();
    stop = true;
    audio.join();

    ASSERT_GT (blocks.load(), 0);
    for (size_t i = 0; i < std::size (counters); ++i)
        EXPECT_EQ (counters[i]->blocks.load() - before[i], blocks.load()) << "a block went past the plug-in";
}

/** Real workers of the test plug-in, in a chain the audio never runs, so
    that only the timer's sweep can notice what happened to them. */
class HealthSweep : public main_test::ControllerFixture
{
protected:
    HealthSweep()
    {
        sandbox::SandboxProcess::setStopGraceMs (300);
        privateTemp = testing_support::makeTempFolder ("main-sandbox-tmp");
        setenv ("TMPDIR", privateTemp.getFullPathName().toRawUTF8(), 1);
    }

    ~HealthSweep() override
    {
        controller.reset();
        engine.reset();
        EXPECT_TRUE (sandbox::SandboxProcess::waitForEndedWorkers (5000));
        unsetenv ("TMPDIR");
        EXPECT_EQ (testing_support::collectEndedChildren().joinIntoString (", "), "")
            << "a worker process was left unreaped";
    }

    InsertSlot* addSandboxed (int chainId)
    {
        const auto description = testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
        juce::String error;
        EXPECT_TRUE (engine->addPlugin (chainId, description, -1, error)) << error;
        auto* chain = engine->chainFor (chainId);
        auto* slot = chain->getSlot (chain->getNumSlots() - 1);
        EXPECT_NE (dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get()), nullptr) << "runs in a worker";
        return slot;
    }

    static void setMode (InsertSlot& slot, float value)
    {
        for (auto& c : controls::list (*slot.plugin))
            if (c.name == "Mode")
            {
                juce::String text;
                EXPECT_TRUE (controls::set (*slot.plugin, c.index, value, text));
                return;
            }
        ADD_FAILURE() << "no Mode control";
    }

    juce::File privateTemp;
};

TEST_F (HealthSweep, AFailedWorkerFaultsItsSlotWithinTenTicks)
{
    enum class Cause { killedFromOutside, hangs };
    struct Case { const char* what; Cause cause; fault::Reason reason; };
    for (const auto& c : { Case { "crashed", Cause::killedFromOutside, fault::Reason::sandboxCrashed },
                           Case { "stopped answering", Cause::hangs, fault::Reason::sandboxStalled } })
    {
        SCOPED_TRACE (c.what);
        controller.reset();
        engine->mainBus.chain.clearInserts();
        auto* slot = addSandboxed (chainid::mainBus);
        ASSERT_NE (slot, nullptr);
        auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get());
        const int pid = proxy->getProcess()->getWorkerPid();
        ASSERT_GT (pid, 0);
        build();

        if (c.cause == Cause::killedFromOutside)
        {
            ::kill (pid, SIGSEGV);
        }
        else
        {
            // The worker hangs in its audio; the proxy's hand-off times out
            // (no chain is involved, so the slot is not faulted there).
            setMode (*slot, 4.0f / 7.0f);
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int i = 0; i < 20 && ! proxy->isStalled(); ++i)
            {
                buffer.clear();
                proxy->processBlock (buffer, midi);
            }
        }
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([pid] { return ::kill (pid, 0) != 0; }, 3000))
            << "the worker is gone";
        EXPECT_FALSE (slot->faulted.load()) << "nothing but the sweep looked at the slot";

        tickTimes (10);
        EXPECT_TRUE (slot->faulted.load());
        EXPECT_EQ (slot->faultReason.load(), c.reason);
        EXPECT_EQ (controller->faultedPluginsSeen(), 1);

        // Later sweeps keep the first reason.
        slot->faultReason = fault::Reason::tooMuchCpu;
        tickTimes (20);
        EXPECT_EQ (slot->faultReason.load(), fault::Reason::tooMuchCpu);
    }
}
} // namespace
