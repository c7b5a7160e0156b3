// Capture + save of a full 128-channel session against restore of the same
// file, side by side in one run; per-channel times come from the counters.
#include "engine/AudioEngine.h"
#include "model/SceneManager.h"
#include "model/Session.h"
#include "model/SessionRestore.h"
#include "sandbox/SandboxChild.h"

#include <benchmark/benchmark.h>

namespace
{
juce::File benchFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pondera_session_bench.pondera");
}

void fill (cindral::AudioEngine& engine)
{
    engine.setChannelCount (128);
    for (int n = 0; n < 128; ++n)
    {
        auto& ch = *engine.channels[(size_t) n];
        ch.name = "Channel " + juce::String (n + 1);
        ch.faderDb = -0.37f * (float) n;
        for (int k = 0; k < 2; ++k)
        {
            auto slot = std::make_unique<cindral::InsertSlot>();
            slot->description.name = "Offline " + juce::String (k);
            slot->description.manufacturerName = "Other Co";
            slot->description.pluginFormatName = "VST3";
            slot->description.fileOrIdentifier = "/nowhere/x.vst3";
            slot->savedState.setSize (2048, true);
            ch.chain.addInsert (std::move (slot), -1);
        }
    }
    engine.sceneManager.add ("A");
}

void perChannel (benchmark::State& state)
{
    state.counters["per_channel"] = benchmark::Counter (128.0 * (double) state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CaptureAndSave (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    cindral::AudioEngine engine;
    fill (engine);
    for (auto _ : state)
        benchmark::DoNotOptimize (cindral::session::saveToFile (cindral::session::capture (engine), benchFile()));
    perChannel (state);
}

void LoadAndRestore (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    cindral::AudioEngine engine;
    {
        cindral::AudioEngine source;
        fill (source);
        cindral::session::saveToFile (cindral::session::capture (source), benchFile());
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (cindral::session::restore (engine, cindral::session::loadFromFile (benchFile())));
    perChannel (state);
}
} // namespace

BENCHMARK (CaptureAndSave)->Unit (benchmark::kMillisecond);
BENCHMARK (LoadAndRestore)->Unit (benchmark::kMillisecond);
// The other makers' plug-ins of the restored session start sandbox workers,
// which are this executable again: serve as one when started as one, as the
// application does, instead of running the benchmarks in the child and
// leaving the host to wait out every time-out.
int main (int argc, char** argv)
{
    if (const int code = cindral::sandbox::runSandboxChildIfAsked (argc, argv); code >= 0)
        return code;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
