// The mixing callback with one sandboxed plug-in on each of 8, 32 and 64
// channels at 64, 128 and 256 samples, paced at real time, side by side with
// the same chains run one after another (each hand-off posted and awaited in
// turn, as the callback used to) and with as many bare two-process round trips
// one after another. Counters are shares of the block's duration (median and
// p99), blocks over their period ("late") and chunks the workers missed.
// This executable is its own sandbox worker and its own reference partner.

#include "engine/AudioEngine.h"
#include "platform/AudioThread.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "sandbox/SandboxBatchLoader.h"
#include "sandbox/SandboxChild.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxWorker.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sched.h>
#include <thread>
#include <vector>

using namespace cindral;
using namespace cindral::sandbox;

namespace
{
constexpr double rate = 48000.0;
constexpr int blocksPerRun = 2000;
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

/** Calls body once per block period for blocksPerRun blocks and times each call. */
template <typename Body>
Run paced (int n, Body&& body)
{
    Run run;
    run.seconds.reserve (blocksPerRun);
    const double period = n / rate;
    const auto step = std::chrono::duration<double> (period);
    const auto first = std::chrono::steady_clock::now();
    for (int b = 0; b < blocksPerRun; ++b)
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

int runReferencePartner (const juce::String& shmPath, const juce::String& signalName)
{
    juce::MemoryMappedFile mapping (juce::File (shmPath), juce::MemoryMappedFile::readWrite);
    IpcSignal signal;
    if (mapping.getData() == nullptr || ! signal.open (signalName))
        return 1;
    auto* header = block::header (mapping.getData());
    while (signal.wait() == IpcSignal::WaitResult::signalled && header->quit.load() == 0)
        header->ack.store (header->seq.load (std::memory_order_acquire), std::memory_order_release);
    return 0;
}

/** count bare round trips of a stereo block, one after another, to one partner process. */
Run bareRoundTrips (int count, int n)
{
    const auto token = makeAudioPathToken();
    const auto file = sharedBlockFileFor (token);
    juce::HeapBlock<char> zeros ((size_t) block::totalBytes, true);
    file.replaceWithData (zeros.get(), (size_t) block::totalBytes);
    juce::MemoryMappedFile mapping (file, juce::MemoryMappedFile::readWrite);
    IpcSignal signal;
    signal.create (signalNameFor (token));
    auto* header = block::header (mapping.getData());

    platform::ChildProcess partner;
    partner.start ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                     referenceArgument, file.getFullPathName(), signalNameFor (token) });

    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    int seq = 0;
    auto exchange = [&]
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::copy (block::channel (header, c), buffer.getReadPointer (c), n);
        header->seq.store (++seq, std::memory_order_release);
        signal.post();
        while (header->ack.load (std::memory_order_acquire) != seq)
            sched_yield();
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (c), block::channel (header, c), n);
    };
    exchange();   // the partner is up
    auto run = paced (n, [&] { for (int i = 0; i < count; ++i) exchange(); });

    header->quit.store (1);
    signal.post();
    partner.waitForExit (2000);
    partner.kill();
    file.deleteFile();
    return run;
}

/** An engine whose channels each hold the test plug-in in a sandbox worker. */
struct Rig
{
    Rig (int channels, int n) : in (channels, n), out (2, n)
    {
        engine.prepare (rate, n, channels, 2);
        engine.setChannelCount (channels);
        engine.mainBus.outLeft = 0;
        engine.mainBus.outRight = 1;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                in.setSample (c, i, 0.1f * std::sin (0.01f * (float) (i + c)));

        const auto description = testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
        auto outcomes = createSandboxedPlugins (std::vector<PluginToLoad> ((size_t) channels, PluginToLoad { description, 1 }), rate, n);
        for (int c = 0; c < channels; ++c)
        {
            if (outcomes[(size_t) c].plugin == nullptr)
                return;
            proxies.push_back (outcomes[(size_t) c].plugin.get());
            auto slot = std::make_unique<InsertSlot>();
            slot->description = description;
            slot->setPlugin (std::move (outcomes[(size_t) c].plugin));
            engine.channels[(size_t) c]->chain.addInsert (std::move (slot), -1);
        }
        loaded = true;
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

    bool anyFailed() const
    {
        return std::any_of (proxies.begin(), proxies.end(), [] (auto* p) { return p->hasFailed(); });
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

void OverlappedCallback (benchmark::State& state)
{
    const int channels = (int) state.range (0), n = (int) state.range (1);
    const double period = n / rate;
    for (auto _ : state)
    {
        {
            Rig rig (channels, n);
            if (! rig.loaded)
            {
                state.SkipWithError ("a sandboxed plug-in did not load");
                return;
            }

            // This thread stands in for the device's: real-time, as in a show.
            Run overlapped, sequential;
            int overlappedMisses = 0;
            struct Audio : juce::Thread
            {
                Audio (std::function<void()> b) : juce::Thread ("bench audio"), body (std::move (b)) {}
                void run() override { body(); }
                std::function<void()> body;
            } audio ([&]
            {
                overlapped = paced (n, [&] { rig.callback(); });
                overlappedMisses = rig.misses();
                sequential = paced (n, [&] { rig.oneAfterAnother(); });
            });
            platform::startAudioThread (audio, SandboxWorker::audioPriority);
            while (audio.isThreadRunning())
                juce::Thread::sleep (10);

            report (state, "overlapped", overlapped, period);
            state.counters["overlapped_misses"] = overlappedMisses;
            report (state, "sequential", sequential, period);
            state.counters["sequential_misses"] = rig.misses() - overlappedMisses;
            state.counters["failed"] = rig.anyFailed() ? 1 : 0;
        }
        SandboxProcess::waitForEndedWorkers (10000);

        report (state, "bare", bareRoundTrips (channels, n), period);
    }
}
BENCHMARK (OverlappedCallback)
    ->ArgNames ({ "channels", "block" })
    ->ArgsProduct ({ { 8, 32, 64 }, { 64, 128, 256 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    if (const int code = runSandboxChildIfAsked (argc, argv); code >= 0)
        return code;
    if (argc == 4 && juce::String (argv[1]) == referenceArgument)
        return runReferencePartner (argv[2], argv[3]);

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
