// The mixing callback with one sandboxed plug-in on each of 8, 32 and 64
// channels at 64, 128 and 256 samples, paced at real time, side by side with
// the same chains run one after another (each hand-off posted and awaited in
// turn, as the callback used to) and with as many bare two-process round trips
// one after another. Counters are shares of the block's duration (median and
// p99), blocks over their period ("late") and chunks the workers missed.
// Also: four late sandboxed plug-ins in series on a bus, under the callback's
// one budget for waits and each waited for on its own;
// one third-party LV2 compressor alone, in its worker and in process,
// and loading a session of 32 sandboxed plug-ins against one at a time.
// Blocks per run: PONDERA_BENCH_BLOCKS (10,000 when unset).
// This executable is its own sandbox worker and its own reference partner.

#include "bench/sandbox/BarePartner.h"
#include "engine/AudioEngine.h"
#include "engine/EngineIds.h"
#include "engine/SlotPreload.h"
#include "model/Session.h"
#include "model/SessionRestore.h"
#include "platform/AudioThread.h"
#include "platform/Clock.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxWorker.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <sched.h>
#include <thread>
#include <vector>

using namespace cindral;
using namespace cindral::sandbox;

namespace
{
constexpr double rate = 48000.0;
// The thread standing in for the device's: real-time above the workers, as
// an audio server's or a device's thread is.
constexpr int deviceThreadPriority = 8;

int blocksPerRun()
{
    static const int blocks = [] {
        const auto text = juce::SystemStats::getEnvironmentVariable ("PONDERA_BENCH_BLOCKS", "10000");
        return juce::jlimit (100, 1000000, text.getIntValue());
    }();
    return blocks;
}
const char* const referenceArgument = "--overlap-reference";

struct Run
{
    std::vector<double> seconds;
    int late = 0;

    double share (double q, double period)
    {
        std::sort (seconds.begin(), seconds.end());
        return seconds[(size_t) juce::jlimit (0, (int) seconds.size() - 1, (int) (q * (double) seconds.size()))] / period;
    }
};

/** Calls body once per block period for blocksPerRun() blocks and times each call. */
template <typename Body>
Run paced (int n, Body&& body)
{
    Run run;
    run.seconds.reserve ((size_t) blocksPerRun());
    const double period = n / rate;
    const auto step = std::chrono::duration<double> (period);
    const auto first = std::chrono::steady_clock::now();
    for (int b = 0; b < blocksPerRun(); ++b)
    {
        std::this_thread::sleep_until (first + std::chrono::duration_cast<std::chrono::steady_clock::duration> (step * b));
        const auto start = platform::clockTicks();
        body();
        const double s = platform::ticksToSeconds (platform::clockTicks() - start);
        run.seconds.push_back (s);
        run.late += s > period ? 1 : 0;
    }
    return run;
}

/** count bare round trips of a stereo block, one after another, to one partner process. */
Run bareRoundTrips (int count, int n)
{
    bench_support::BarePartner partner (referenceArgument);
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    return paced (n, [&] { for (int i = 0; i < count; ++i) partner.exchange (buffer); });
}

juce::PluginDescription testPlugin()
{
    return testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
}

/** An engine whose channels each hold one plug-in, in a sandbox worker or in process. */
struct Rig
{
    Rig (int channels, int n, const juce::PluginDescription& description, bool sandboxed = true)
        : in (channels, n), out (2, n)
    {
        engine.sandboxThirdParty = sandboxed;
        engine.prepare (rate, n, channels, 2);
        engine.setChannelCount (channels);
        engine.mainBus.outLeft = 0;
        engine.mainBus.outRight = 1;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                in.setSample (c, i, 0.1f * std::sin (0.01f * (float) (i + c)));

        const SlotPreload preload (engine, std::vector<SlotRequest> ((size_t) channels, SlotRequest { description, 1 }));
        for (int c = 0; c < channels; ++c)
        {
            juce::String error;
            auto slot = engine.createSlot (description, error, 1);
            if (slot == nullptr)
                return;
            if (auto* proxy = dynamic_cast<SandboxedPlugin*> (slot->plugin.get()))
                proxies.push_back (proxy);
            engine.channels[(size_t) c]->chain.addInsert (std::move (slot), -1);
        }
        loaded = sandboxed == ((int) proxies.size() == channels);
    }

    void callback()
    {
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                 out.getArrayOfWritePointers(), 2, in.getNumSamples(), {});
    }

    /** The chains one after another, each hand-off awaited before the next is posted. */
    void oneAfterAnother()
    {
        for (int c = 0; c < in.getNumChannels(); ++c)
        {
            float* channels[] = { in.getWritePointer (c), in.getWritePointer (c) };
            engine.channels[(size_t) c]->chain.process (channels, in.getNumSamples(), &engine, c + 1);
        }
    }

    int misses() const
    {
        int m = 0;
        for (auto* p : proxies)
            m += p->getMissedChunks();
        return m;
    }

    /** Plug-ins whose workers were given up on (stalled) or crashed. */
    int failedCount() const
    {
        return (int) std::count_if (proxies.begin(), proxies.end(), [] (auto* p) { return p->hasFailed(); });
    }

    AudioEngine engine;
    juce::AudioBuffer<float> in, out;
    std::vector<SandboxedPlugin*> proxies;
    bool loaded = false;
};

void report (benchmark::State& state, const char* name, Run run, double period)
{
    state.counters[std::string (name) + "_median"] = run.share (0.5, period);
    state.counters[std::string (name) + "_p99"] = run.share (0.99, period);
    state.counters[std::string (name) + "_late"] = run.late;
}

/** Runs body on a thread standing in for the device's and waits for it. */
void onDeviceThread (std::function<void()> body)
{
    struct Audio : juce::Thread
    {
        explicit Audio (std::function<void()> b) : juce::Thread ("bench audio"), body (std::move (b)) {}
        void run() override { body(); }
        std::function<void()> body;
    } audio (std::move (body));
    platform::startAudioThread (audio, deviceThreadPriority);
    audio.stopThread (-1);   // returns when the body has run to its end
}

/** Times one way of running the chains, on workers of its own: a worker given
    up on in one run leaves the other runs' figures alone. False when a
    plug-in did not load. */
template <typename Body>
bool measure (benchmark::State& state, const std::string& name, int channels, int n, Body&& body)
{
    {
        Rig rig (channels, n, testPlugin());
        if (! rig.loaded)
        {
            state.SkipWithError ("a sandboxed plug-in did not load");
            return false;
        }
        Run run;
        onDeviceThread ([&] { run = paced (n, [&] { body (rig); }); });
        report (state, name.c_str(), run, n / rate);
        state.counters[name + "_misses"] = rig.misses();
        state.counters[name + "_failed"] = rig.failedCount();
    }
    SandboxProcess::waitForEndedWorkers (10000);
    return true;
}

void OverlappedCallback (benchmark::State& state)
{
    const int channels = (int) state.range (0), n = (int) state.range (1);
    for (auto _ : state)
    {
        if (! measure (state, "overlapped", channels, n, [] (Rig& rig) { rig.callback(); })
            || ! measure (state, "sequential", channels, n, [] (Rig& rig) { rig.oneAfterAnother(); }))
            return;
        report (state, "bare", bareRoundTrips (channels, n), n / rate);
    }
}
BENCHMARK (OverlappedCallback)
    ->ArgNames ({ "channels", "block" })
    ->ArgsProduct ({ { 8, 32, 64 }, { 64, 128, 256 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

/** Four sandboxed plug-ins in series on the main bus, each needing 0.4 of the
    block in its worker: together they cannot all be heard in time. Run
    through the callback, which gives all its waits one budget, beside the
    same chain with each plug-in waited for on its own, up to half the
    block, as the callback used to run a bus's chain. Fresh workers for each. */
void LatePluginsInSeries (benchmark::State& state)
{
    constexpr int n = 128;
    const double period = n / rate;
    auto local = testing_support::loadPlugin (testing_support::testPluginBundle().getFullPathName());
    if (local == nullptr)
    {
        state.SkipWithError ("the test plug-in did not load");
        return;
    }
    testing_support::setParameter (*local, "Mode", 3.0f / 7.0f);
    testing_support::setParameter (*local, "Busy Share", 0.4f);
    juce::MemoryBlock busy;
    local->getStateInformation (busy);

    struct SeriesRig
    {
        explicit SeriesRig (const juce::MemoryBlock& state) : in (2, n), out (2, n)
        {
            engine.prepare (rate, n, 1, 2);
            engine.setChannelCount (1);
            engine.mainBus.outLeft = 0;
            engine.mainBus.outRight = 1;
            in.clear();
            for (int i = 0; i < 4; ++i)
            {
                juce::String error;
                auto slot = engine.createSlot (testPlugin(), error, 2);
                if (slot == nullptr || slot->sandboxed == nullptr)
                    return;
                slot->plugin->setStateInformation (state.getData(), (int) state.getSize());
                proxies.push_back (dynamic_cast<SandboxedPlugin*> (slot->plugin.get()));
                engine.mainBus.chain.addInsert (std::move (slot), -1);
            }
        }

        int misses() const
        {
            int m = 0;
            for (auto* p : proxies)
                m += p->getMissedChunks();
            return m;
        }

        AudioEngine engine;
        juce::AudioBuffer<float> in, out;
        std::vector<SandboxedPlugin*> proxies;
    };

    auto measureSeries = [&] (const std::string& name, auto&& body)
    {
        {
            SeriesRig rig (busy);
            if (rig.proxies.size() != 4)
                return false;
            Run run;
            onDeviceThread ([&] { run = paced (n, [&] { body (rig); }); });
            const double mean = std::accumulate (run.seconds.begin(), run.seconds.end(), 0.0) / (double) run.seconds.size();
            report (state, name.c_str(), run, period);
            state.counters[name + "_mean_ms"] = mean * 1000.0;
            state.counters[name + "_max_ms"] = *std::max_element (run.seconds.begin(), run.seconds.end()) * 1000.0;
            state.counters[name + "_misses"] = rig.misses();
        }
        SandboxProcess::waitForEndedWorkers (10000);
        return true;
    };

    for (auto _ : state)
    {
        const bool built = measureSeries ("own_waits", [] (SeriesRig& rig)
        {
            float* both[] = { rig.engine.mainBus.buffer.getWritePointer (0), rig.engine.mainBus.buffer.getWritePointer (1) };
            rig.engine.mainBus.chain.process (both, n, &rig.engine, keysource::mainBus);
        })
        && measureSeries ("one_budget", [] (SeriesRig& rig)
        {
            rig.engine.audioDeviceIOCallbackWithContext (rig.in.getArrayOfReadPointers(), 2,
                                                         rig.out.getArrayOfWritePointers(), 2, n, {});
        });
        if (! built)
        {
            state.SkipWithError ("a sandboxed plug-in did not load");
            return;
        }
        state.counters["blocks"] = blocksPerRun();
        state.counters["period_ms"] = period * 1000.0;
    }
}
BENCHMARK (LatePluginsInSeries)->Iterations (1)->Unit (benchmark::kMillisecond);

/** Another maker's LV2 compressor alone on one channel, in its worker and in
    process, through the mixing callback at a device's pace. */
void ThirdPartyAlone (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const double period = n / rate;
    const auto description = testing_support::describePlugin (testing_support::lv2::lspCompressorMono);
    if (description.name.isEmpty())
    {
        state.SkipWithError ("the LSP compressor is not installed");
        return;
    }

    for (auto _ : state)
    {
        {
            Rig sandboxed (1, n, description, true), inProcess (1, n, description, false);
            if (! sandboxed.loaded || ! inProcess.loaded)
            {
                state.SkipWithError ("the compressor did not load");
                return;
            }
            Run worker, local;
            onDeviceThread ([&]
            {
                worker = paced (n, [&] { sandboxed.callback(); });
                local = paced (n, [&] { inProcess.callback(); });
            });
            report (state, "sandboxed", worker, period);
            report (state, "in_process", local, period);
            state.counters["sandboxed_misses"] = sandboxed.misses();
            state.counters["misses_per_10k_blocks"] = 10000.0 * sandboxed.misses() / (double) blocksPerRun();
            state.counters["sandboxed_failed"] = sandboxed.failedCount();
        }
        SandboxProcess::waitForEndedWorkers (10000);
    }
}
BENCHMARK (ThirdPartyAlone)->ArgName ("block")->Arg (128)->Iterations (1)->Unit (benchmark::kMillisecond);

/** A session of `count` channels, each with the test plug-in at its gain. */
juce::ValueTree sessionWith (int count)
{
    AudioEngine maker;
    maker.sandboxThirdParty = false;
    maker.setChannelCount (count);
    const auto description = testPlugin();
    for (int c = 0; c < count; ++c)
    {
        juce::String error;
        if (auto slot = maker.createSlot (description, error, 1))
            maker.channels[(size_t) c]->chain.addInsert (std::move (slot), -1);
    }
    return session::capture (maker);
}

/** Restoring a session whose channels each hold a sandboxed plug-in (workers
    started side by side), beside creating the same slots one at a time. */
void SessionLoad (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const auto document = sessionWith (count);
    const auto description = testPlugin();

    for (auto _ : state)
    {
        double restoreSeconds = 0.0, oneByOneSeconds = 0.0;
        int restored = 0, oneByOne = 0;
        {
            AudioEngine engine;
            engine.prepare (rate, 128, count, 2);
            const auto start = platform::clockTicks();
            const auto failures = session::restore (engine, document, {});
            restoreSeconds = platform::ticksToSeconds (platform::clockTicks() - start);
            for (int c = 0; c < count; ++c)
                restored += engine.channels[(size_t) c]->chain.getNumSlots() == 1 && failures.isEmpty() ? 1 : 0;
        }
        SandboxProcess::waitForEndedWorkers (10000);
        {
            AudioEngine engine;
            engine.prepare (rate, 128, count, 2);
            engine.setChannelCount (count);
            const auto start = platform::clockTicks();
            for (int c = 0; c < count; ++c)
            {
                juce::String error;
                if (auto slot = engine.createSlot (description, error, 1))
                {
                    engine.channels[(size_t) c]->chain.addInsert (std::move (slot), -1);
                    ++oneByOne;
                }
            }
            oneByOneSeconds = platform::ticksToSeconds (platform::clockTicks() - start);
        }
        SandboxProcess::waitForEndedWorkers (10000);

        if (restored != count || oneByOne != count)
        {
            state.SkipWithError ("a sandboxed plug-in did not load");
            return;
        }
        state.counters["restore_s"] = restoreSeconds;
        state.counters["one_by_one_s"] = oneByOneSeconds;
        state.counters["speed_up"] = oneByOneSeconds / restoreSeconds;
    }
}
BENCHMARK (SessionLoad)->ArgName ("plugins")->Arg (32)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    if (const int code = bench_support::runAsChildIfAsked (argc, argv, referenceArgument); code >= 0)
        return code;

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
