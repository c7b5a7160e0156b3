// Sandboxed plug-ins in series through the mixing callback, real workers of
// the test plug-in in Busy mode, 128 frames at 48 kHz, paced at real time;
// turn by turn with the same series done bare (partner threads spinning for
// the same shares, woken one after another through semaphores), so that
// what the machine does meanwhile weighs on both; quiet, and with a busy
// process on every core this one may run on.
// Per plug-in: chunks that passed dry, late after a full wait of their own
// or cut short by the callback's deadline, whether the product's rules,
// looked at every 250 ms, told it late or dry for want of time, and how
// often the bare series had not finished that far by the time the callback
// stopped waiting. Per run: callbacks over the period, the bare thread's
// wake-ups later than 0.15 ms, and the room the callback learnt to keep
// after its waits.

#include "bench/sandbox/BusyMachine.h"
#include "engine/AudioEngine.h"
#include "platform/AudioThread.h"
#include "platform/Clock.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "sandbox/SandboxWorker.h"
#include "tests/common/BareSeries.h"
#include "tests/common/PacedThread.h"
#include "tests/common/PluginSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

using namespace cindral;

namespace
{
constexpr double seriesRate = 48000.0;
constexpr int seriesFrames = 128;
constexpr int seriesTurns = 6;
constexpr int seriesCallbacksPerTurn = 250;
constexpr int seriesCallbacks = seriesTurns * seriesCallbacksPerTurn;
constexpr int seriesDevicePriority = 8;

/** The busy shares of the sandboxed plug-ins on one channel, then on Main. */
struct Series
{
    const char* name;
    std::vector<float> channel, main;
};

const Series seriesRows[] = {
    { "2x0.3 Main", {}, { 0.3f, 0.3f } },
    { "3x0.2 Main", {}, { 0.2f, 0.2f, 0.2f } },
    { "ch 0.35 then Main 0.2", { 0.35f }, { 0.2f } },
    { "2x0.3 one channel", { 0.3f, 0.3f }, {} },
    { "1x0.3 Main", {}, { 0.3f } },
    { "4x0.4 Main", {}, { 0.4f, 0.4f, 0.4f, 0.4f } },
};

void SandboxedSeries (benchmark::State& state)
{
    const auto& row = seriesRows[(size_t) state.range (0)];
    const bool loaded = state.range (1) == 1;
    state.SetLabel (row.name);
    auto local = testing_support::loadPlugin (testing_support::testPluginBundle().getFullPathName());
    if (local == nullptr)
    {
        state.SkipWithError ("the test plug-in did not load");
        return;
    }
    const auto description = testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
    const double period = seriesFrames / seriesRate;

    for (auto _ : state)
    {
        AudioEngine engine;
        engine.prepare (seriesRate, seriesFrames, 1, 2);
        engine.setChannelCount (1);
        engine.mainBus.outLeft = 0;
        engine.mainBus.outRight = 1;
        std::vector<sandbox::SandboxedPlugin*> proxies;
        auto add = [&] (InsertChain& chain, float share)
        {
            testing_support::setParameter (*local, "Mode", 3.0f / 7.0f);
            testing_support::setParameter (*local, "Busy Share", share);
            juce::MemoryBlock busy;
            local->getStateInformation (busy);
            juce::String error;
            auto slot = engine.createSlot (description, error, chain.busChannels.load());
            if (slot == nullptr || slot->sandboxed == nullptr)
                return false;
            slot->plugin->setStateInformation (busy.getData(), (int) busy.getSize());
            proxies.push_back (dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get()));
            chain.addInsert (std::move (slot), -1);
            return true;
        };
        bool built = true;
        for (const auto share : row.channel)
            built = built && add (engine.channels[0]->chain, share);
        for (const auto share : row.main)
            built = built && add (engine.mainBus.chain, share);
        if (! built)
        {
            state.SkipWithError ("a sandboxed plug-in did not load");
            return;
        }

        juce::AudioBuffer<float> in (2, seriesFrames), out (2, seriesFrames);
        in.clear();
        std::vector<float> shares (row.channel);
        shares.insert (shares.end(), row.main.begin(), row.main.end());
        std::atomic<int> over { 0 };
        std::vector<int> toldLate (proxies.size(), 0), toldDry (proxies.size(), 0);
        int busy = 0;
        std::unique_ptr<testing_support::BareSeries> bare;
        {
            std::unique_ptr<bench_support::BusyMachine> machine;
            if (loaded)
                machine = std::make_unique<bench_support::BusyMachine>();
            busy = machine != nullptr ? machine->count() : 0;
            bare = std::make_unique<testing_support::BareSeries> (period, shares, seriesDevicePriority,
                                                                  sandbox::SandboxWorker::audioPriority);
            for (int turn = 0; turn < seriesTurns; ++turn)
            {
                testing_support::PacedThread device (period, seriesCallbacksPerTurn, [&] (std::int64_t)
                {
                    const auto start = platform::clockTicks();
                    engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                             seriesFrames, {});
                    over += platform::ticksToSeconds (platform::clockTicks() - start) > period ? 1 : 0;
                });
                platform::startAudioThread (device, seriesDevicePriority);
                while (device.isThreadRunning())
                {
                    juce::Thread::sleep (250);
                    const auto now = juce::Time::getMillisecondCounter();
                    for (size_t p = 0; p < proxies.size(); ++p)
                    {
                        const auto verdict = proxies[p]->lookAtChunks (now, true);
                        toldLate[p] += verdict.missesMost ? 1 : 0;
                        toldDry[p] += verdict.cutOften ? 1 : 0;
                    }
                }
                bare->run (seriesCallbacksPerTurn);
            }
        }

        const auto ticksPerSecond = (double) platform::clockTicksPerSecond();
        const auto waitEnd = (std::int64_t) (period * ticksPerSecond) - engine.audio.waitReserveTicks;
        for (size_t p = 0; p < proxies.size(); ++p)
        {
            const auto counts = proxies[p]->getChunkCounts();
            const auto at = "p" + std::to_string (p + 1) + "_";
            state.counters[at + "dry"] = proxies[p]->getMissedChunks();
            state.counters[at + "late"] = counts.late;
            state.counters[at + "cut"] = counts.cut;
            state.counters[at + "told_late"] = toldLate[p];
            state.counters[at + "told_dry"] = toldDry[p];
            state.counters[at + "bare_not_done"] = bare->notDoneBy (p, waitEnd);
        }
        state.counters["callbacks"] = seriesCallbacks;
        state.counters["over_period"] = over.load();
        state.counters["bare_late"] = bare->wokeLaterThan ((std::int64_t) (0.00015 * ticksPerSecond));
        state.counters["busy_processes"] = busy;
        state.counters["room_after_waits_ms"] = platform::ticksToSeconds (engine.audio.waitReserveTicks) * 1000.0;
    }
    sandbox::SandboxProcess::waitForEndedWorkers (10000);
}
// (row of seriesRows) x (0 quiet, 1 a busy process on every core)
BENCHMARK (SandboxedSeries)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 0, 1 } })->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
} // namespace
