// Round trip of one chunk through a sandbox worker against the same plug-in
// in this process, beside a bare reference: two processes exchanging one
// shared block with one semaphore post per chunk and a spinning ack.
// This executable is its own worker and its own reference partner.

#include "bench/sandbox/BarePartner.h"
#include "platform/AudioThread.h"
#include "platform/Clock.h"
#include "sandbox/SandboxBatchLoader.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxWorker.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <sched.h>
#include <vector>

using namespace cindral::sandbox;

namespace
{
// Blocks come at the pace of a 48 kHz device, as they do in a show: a worker
// that is late once misses one chunk or two, where back-to-back blocks would
// pile eight misses onto one hiccup and stall it.
constexpr int blocksPerRun = 1000;
const char* const referenceArgument = "--handoff-reference";

juce::PluginDescription testPlugin()
{
    return testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
}

struct Timings
{
    std::vector<double> seconds;

    double share (double q, double chunkSeconds)
    {
        std::sort (seconds.begin(), seconds.end());
        return seconds[(size_t) juce::jlimit (0, (int) seconds.size() - 1, (int) (q * (double) seconds.size()))] / chunkSeconds;
    }
};

double medianOf (Timings t, double chunk) { return t.share (0.5, chunk); }

/** Times blocksPerRun calls of process over a stereo block of n samples,
    one every n samples' time. */
template <typename Process>
Timings timeBlocks (int n, Process&& process)
{
    juce::AudioBuffer<float> buffer (2, n);
    Timings t;
    t.seconds.reserve (blocksPerRun);
    const auto period = std::chrono::duration<double> (n / 48000.0);
    const auto first = std::chrono::steady_clock::now();
    for (int b = 0; b < blocksPerRun; ++b)
    {
        std::this_thread::sleep_until (first + std::chrono::duration_cast<std::chrono::steady_clock::duration> (period * b));
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f, n);
        const auto start = platform::clockTicks();
        process (buffer);
        t.seconds.push_back (platform::ticksToSeconds (platform::clockTicks() - start));
    }
    return t;
}

void reportShares (benchmark::State& state, Timings t, double chunk)
{
    state.counters["median_share"] = t.share (0.5, chunk);
    state.counters["p99_share"] = t.share (0.99, chunk);
    state.counters["median_us"] = t.share (0.5, 1.0) * 1.0e6;
}

Timings inProcess (int n)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto plugin = formats.createPluginInstance (testPlugin(), 48000.0, n, error);
    plugin->prepareToPlay (48000.0, n);
    juce::MidiBuffer midi;
    return timeBlocks (n, [&] (juce::AudioBuffer<float>& b) { plugin->processBlock (b, midi); });
}

struct SandboxRun
{
    Timings timings;
    int misses = 0;
    bool failed = false;   ///< stalled or crashed: its later blocks passed dry and say nothing of a round trip
};

SandboxRun sandboxed (int n)
{
    SandboxRun run;
    juce::String error;
    auto plugin = createSandboxedPlugin (testPlugin(), 48000.0, n, 2, error);
    if (plugin == nullptr)
    {
        run.failed = true;
        return run;
    }
    plugin->prepareToPlay (48000.0, n);
    juce::MidiBuffer midi;
    run.timings = timeBlocks (n, [&] (juce::AudioBuffer<float>& b) { plugin->processBlock (b, midi); });
    // Missed chunks as the hand-off counted them: a chunk passed dry is no round trip.
    run.misses = plugin->getMissedChunks();
    run.failed = plugin->hasFailed() || plugin->getProcess()->getEnding() == SandboxProcess::Ending::deciding;
    return run;
}

Timings reference (int n)
{
    bench_support::BarePartner partner (referenceArgument);
    return timeBlocks (n, [&] (juce::AudioBuffer<float>& b) { partner.exchange (b); });
}

void SandboxRoundTrip (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const double chunk = n / 48000.0;
    for (auto _ : state)
    {
        const auto here = inProcess (n);
        const auto run = sandboxed (n);
        const auto bare = reference (n);
        if (run.timings.seconds.empty())
        {
            state.SkipWithError ("the sandboxed plug-in did not load");
            return;
        }
        state.counters["misses"] = run.misses;
        if (run.failed)
        {
            // Its dry blocks passed at once or at the deadline: no round trips to time.
            const auto why = "the sandboxed plug-in failed after " + std::to_string (run.misses) + " missed chunks";
            state.SkipWithError (why.c_str());
            return;
        }

        const auto& sandbox = run.timings;
        reportShares (state, sandbox, chunk);
        state.counters["inprocess_median_us"] = medianOf (here, 1.0) * 1.0e6;
        state.counters["reference_median_us"] = medianOf (bare, 1.0) * 1.0e6;
        state.counters["reference_p99_share"] = Timings (bare).share (0.99, chunk);
        const double overhead = medianOf (sandbox, 1.0) - medianOf (here, 1.0);
        state.counters["overhead_vs_reference"] = overhead / juce::jmax (1.0e-9, medianOf (bare, 1.0));
    }
}
BENCHMARK (SandboxRoundTrip)->Arg (64)->Arg (128)->Arg (512)->Iterations (1)->Unit (benchmark::kMillisecond);

/** Loading a session's worth of sandboxed plug-ins: one after another against
    all at once, side by side in one run. */
void SandboxLoad (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const std::vector<PluginToLoad> list ((size_t) count, PluginToLoad { testPlugin(), 2 });
    for (auto _ : state)
    {
        auto start = platform::clockTicks();
        int loaded = 0;
        {
            std::vector<std::unique_ptr<SandboxedPlugin>> plugins;
            for (const auto& p : list)
            {
                juce::String error;
                plugins.push_back (createSandboxedPlugin (p.description, 48000.0, 512, p.busChannels, error));
                loaded += plugins.back() != nullptr ? 1 : 0;
            }
            state.counters["sequential_s"] = platform::ticksToSeconds (platform::clockTicks() - start);
        }
        SandboxProcess::waitForEndedWorkers (10000);

        start = platform::clockTicks();
        {
            auto outcomes = createSandboxedPlugins (list, 48000.0, 512);
            state.counters["parallel_s"] = platform::ticksToSeconds (platform::clockTicks() - start);
            for (auto& o : outcomes)
                loaded += o.plugin != nullptr ? 1 : 0;
        }
        SandboxProcess::waitForEndedWorkers (10000);

        if (loaded != 2 * count)
        {
            state.SkipWithError ("a sandboxed plug-in did not load");
            return;
        }
        state.counters["speedup"] = state.counters["sequential_s"] / juce::jmax (1.0e-9, (double) state.counters["parallel_s"]);
    }
}
BENCHMARK (SandboxLoad)->Arg (16)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    if (const int code = bench_support::runAsChildIfAsked (argc, argv, referenceArgument); code >= 0)
        return code;

    juce::ScopedJuceInitialiser_GUI juce;
    struct Probe : juce::Thread { Probe() : juce::Thread ("probe") {} void run() override {} } probe;
    const auto kind = platform::startAudioThread (probe, SandboxWorker::audioPriority);
    probe.stopThread (1000);
    benchmark::AddCustomContext ("audio_thread", platform::describe (kind));

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
