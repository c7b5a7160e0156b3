// A third-party plug-in in its sandbox, paced like a device, on a quiet machine
// and while every core is kept busy, beside a bare paced thread over the same
// time: the chunks the plug-in missed against the wake-ups the machine itself
// delivered late, and whether the rule for plug-ins that miss most of their
// chunks would have faulted it. And
// what starting one worker costs, phase by phase.

#include "bench/sandbox/BusyMachine.h"
#include "platform/AudioThread.h"
#include "platform/Clock.h"
#include "sandbox/Protocol.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxWorker.h"
#include "tests/common/PacedThread.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

using namespace cindral::sandbox;

namespace
{
constexpr double rate = 48000.0;
constexpr int frames = 128;
constexpr int blocks = 10000;

/** Quiet (0) or with every core kept busy (1): the plug-in's chunks answered
    too late against the bare thread's late wake-ups, and whether the rule
    that tells a plug-in missing most of its chunks (LateWatch, looked at as
    often as the window's health sweep does) would have faulted it. */
void SandboxedOnABusyMachine (benchmark::State& state)
{
    const bool loaded = state.range (0) == 1;
    const auto description = testing_support::describePlugin (testing_support::lv2::lspCompressorMono);
    if (description.name.isEmpty())
    {
        state.SkipWithError ("LSP Compressor Mono is not installed");
        return;
    }

    for (auto _ : state)
    {
        juce::String error;
        auto plugin = createSandboxedPlugin (description, rate, frames, 1, error);
        if (plugin == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        plugin->prepareToPlay (rate, frames);

        // The callback waits up to half a block for its plug-ins: a wake-up
        // later than that would have left such a wait no time.
        const auto budget = (std::int64_t) (0.5 * frames / rate * (double) platform::clockTicksPerSecond());
        std::atomic<int> bareLate { 0 }, hostLate { 0 };
        juce::AudioBuffer<float> buffer (1, frames);
        int phase = 0;

        const double period = frames / rate;
        testing_support::PacedThread bare (period, blocks, [&] (std::int64_t late) { bareLate += late > budget ? 1 : 0; });
        testing_support::PacedThread host (period, blocks, [&] (std::int64_t late)
        {
            hostLate += late > budget ? 1 : 0;
            auto* samples = buffer.getWritePointer (0);
            for (int i = 0; i < frames; ++i, ++phase)
                samples[i] = 0.5f * std::sin (0.03f * (float) phase);
            // As the callback does: one budget from its start for all its waits.
            plugin->processBefore (buffer, platform::clockTicks() + budget, 0);
        });

        int busy = 0, toldTooLate = 0;
        {
            std::unique_ptr<bench_support::BusyMachine> machine;
            if (loaded)
                machine = std::make_unique<bench_support::BusyMachine>();
            busy = machine != nullptr ? machine->count() : 0;
            platform::startAudioThread (bare, SandboxWorker::audioPriority);
            platform::startAudioThread (host, SandboxWorker::audioPriority);
            // Every tenth tick of the window's 33 ms timer, as its health sweep.
            while (bare.isThreadRunning() || host.isThreadRunning())
            {
                juce::Thread::sleep (330);
                toldTooLate += plugin->lookAtChunks (juce::Time::getMillisecondCounter(), true).missesMost ? 1 : 0;
            }
        }

        state.counters["blocks"] = blocks;
        state.counters["busy_processes"] = busy;
        state.counters["misses"] = plugin->getMissedChunks();
        state.counters["late_chunks"] = plugin->getChunkCounts().late;
        state.counters["offered_chunks"] = plugin->getChunkCounts().offered;
        state.counters["faulted_workers"] = plugin->hasFailed() ? 1 : 0;
        state.counters["told_too_late"] = toldTooLate;
        state.counters["bare_late_wakeups"] = bareLate.load();
        state.counters["host_late_wakeups"] = hostLate.load();
        state.counters["misses_per_bare_late"] = plugin->getMissedChunks() / juce::jmax (1.0, (double) bareLate.load());
    }
}
BENCHMARK (SandboxedOnABusyMachine)->ArgName ("loaded")->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

/** Where starting one sandboxed plug-in's time goes, each phase timed on
    its own, one plug-in after another (medians over the run). */
void SandboxStartPhases (benchmark::State& state)
{
    const bool lv2 = state.range (0) == 1;
    const auto description = lv2 ? testing_support::describePlugin (testing_support::lv2::lspCompressorMono)
                                 : testing_support::describePlugin (testing_support::testPluginBundle().getFullPathName());
    const auto appWorker = juce::File (PONDERA_BUILD_DIR).getChildFile ("app/Pondera");
    if (description.name.isEmpty())
    {
        state.SkipWithError ("the plug-in is not installed");
        return;
    }
    if (state.range (1) == 1)
    {
        if (! appWorker.existsAsFile())
        {
            state.SkipWithError ("the application is not built");
            return;
        }
        SandboxProcess::setWorkerExecutable (appWorker);
    }

    std::vector<double> launch, load, stateFetch, total;
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i)
        {
            const auto t0 = platform::clockTicks();
            SandboxProcess process;
            juce::String error;
            if (! process.launch (error))
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }
            const auto t1 = platform::clockTicks();

            const auto token = makeAudioPathToken();
            IpcSignal signal;
            const auto file = sharedBlockFileFor (token);
            if (! signal.create (signalNameFor (token)) || ! createZeroBlock (file))
            {
                state.SkipWithError ("no audio path");
                return;
            }
            juce::ValueTree request (msg::load);
            request.setProperty (prop::rate, rate, nullptr)
                   .setProperty (prop::block, 512, nullptr)
                   .setProperty (prop::shm, file.getFullPathName(), nullptr)
                   .setProperty (prop::signal, signalNameFor (token).substring (1), nullptr)
                   .setProperty (prop::outputs, lv2 ? 1 : 2, nullptr);
            if (auto xml = description.createXml())
                request.appendChild (juce::ValueTree::fromXml (*xml), nullptr);
            const bool loaded = (bool) process.call (request, timeout::load).getProperty (prop::ok, false);
            const auto t2 = platform::clockTicks();
            process.call (juce::ValueTree (msg::getState), timeout::request);
            const auto t3 = platform::clockTicks();

            process.stop();
            signal.close();
            file.deleteFile();
            if (! loaded)
            {
                state.SkipWithError ("the plug-in did not load in its worker");
                return;
            }
            launch.push_back (platform::ticksToSeconds (t1 - t0));
            load.push_back (platform::ticksToSeconds (t2 - t1));
            stateFetch.push_back (platform::ticksToSeconds (t3 - t2));
            total.push_back (platform::ticksToSeconds (t3 - t0));
        }
        SandboxProcess::waitForEndedWorkers (10000);
    }
    SandboxProcess::setWorkerExecutable ({});

    auto median = [] (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2] * 1000.0;
    };
    state.counters["start_and_connect_ms"] = median (launch);
    state.counters["load_ms"] = median (load);
    state.counters["first_state_ms"] = median (stateFetch);
    state.counters["one_worker_ms"] = median (total);
}
// (plug-in: 0 the test VST3, 1 an LV2) x (worker: 0 this executable, 1 the application)
BENCHMARK (SandboxStartPhases)->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
