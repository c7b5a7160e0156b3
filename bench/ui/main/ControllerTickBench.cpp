// What the main window's 33 ms UI timer costs at full size: 128 channels, 8
// aux buses and every chain holding ten plug-ins. One iteration runs thirty
// consecutive ticks, so that every periodic job (live model, sidechain keys,
// recording status, the tenth-tick sweep of health, slots and status, the
// routing band) is in it in its true proportion; "tick_share" is the mean
// tick as a share of the 33 ms period (goal: under 0.06). The tenth tick,
// the heaviest, is measured beside it in the same run ("tenth_tick_share").
// "cpu_tick_share" counts this thread's processor time only, which a busy
// shared machine does not inflate.

#include "engine/AudioEngine.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/Theme.h"
#include "ui/main/MainComponent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace
{
constexpr double tickSeconds = 0.033;

/** This thread's processor time: on a machine shared with other builds the
    wall clock also counts the time others had the processor. */
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** A full-size engine and a main window over it. */
struct FullWindow
{
    FullWindow()
    {
        cindral::theme::startUp();
        folder = juce::File::createTempFile ("controller-bench");
        folder.createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("bench.settings"), juce::PropertiesFile::Options());

        engine.prepare (48000.0, 256, 128, 128);
        engine.setChannelCount (128);
        for (int b = 0; b < 8; ++b)
            engine.addAuxBus ("Mix " + juce::String (b + 1), true, true);
        for (const int id : engine.getAllChainIds())
            if (auto* chain = engine.chainFor (id))
                for (int s = 0; s < cindral::InsertChain::maxSlots; ++s)
                    mixer_test::addSlot (*chain, "Plugin " + juce::String (s));

        cindral::AppContext context;
        context.engine = &engine;
        context.userSettings = settings.get();
        context.marker = &marker;
        context.dataFolder = folder;
        window = std::make_unique<cindral::MainComponent> (context);
        window->stopTimer();   // the benchmark ticks it
    }

    ~FullWindow()
    {
        window.reset();
        folder.deleteRecursively();
    }

    /** Loud peaks on every channel and bus, as a running show leaves them. */
    void feedMeters()
    {
        for (auto& ch : engine.channels)
        {
            ch->peakLeft = 0.5f;
            ch->peakRight = 0.4f;
            ch->peak = 0.5f;
        }
        for (auto& bus : engine.auxBuses)
            if (bus != nullptr)
                bus->peakLeft = bus->peakRight = 0.3f;
    }

    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    cindral::RunningMarker marker;
    cindral::AudioEngine engine;
    std::unique_ptr<cindral::MainComponent> window;
};

void uiTicks (benchmark::State& state)
{
    FullWindow full;
    double tenthSeconds = 0.0, otherSeconds = 0.0, cpuSeconds = 0.0;
    int tenths = 0, others = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 30; ++i)
        {
            full.feedMeters();
            const bool tenth = (full.window->ticksSoFar() + 1) % 10 == 0;
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadSeconds();
            full.window->timerCallback();
            cpuSeconds += threadSeconds() - cpuStart;
            const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            (tenth ? tenthSeconds : otherSeconds) += took;
            (tenth ? tenths : others) += 1;
        }
    }
    state.counters["cpu_tick_share"] = cpuSeconds / (tenths + others) / tickSeconds;
    state.counters["tick_share"] = (tenthSeconds + otherSeconds) / (tenths + others) / tickSeconds;
    state.counters["tenth_tick_share"] = tenths > 0 ? tenthSeconds / tenths / tickSeconds : 0.0;
    state.counters["other_tick_share"] = others > 0 ? otherSeconds / others / tickSeconds : 0.0;
}
BENCHMARK (uiTicks)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
