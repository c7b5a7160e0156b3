// Pondera on a JACK server of its own (dummy driver, 64 inputs and outputs,
// 256 frames at 48 kHz) with 64 channels, each running two real LV2 plug-ins
// in the application's process, against the same server idling. Reports
// JACK's own DSP load (the share of the period its clients take) and the
// xruns over PONDERA_BENCH_SECONDS (default 30) for both, side by side.
//
//   xvfb-run -a build/bench/app/app_bench

#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "platform/ChildProcess.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/app/AppRunSupport.h"
#include "tests/app/JackSupport.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace
{
constexpr int channels = 64;

int measureSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("PONDERA_BENCH_SECONDS", "30");
    return juce::jmax (1, text.getIntValue());
}

struct Figures
{
    double load = 0.0;   ///< JACK's DSP load in percent, averaged
    int xruns = 0;
    bool ok = false;
};

std::atomic<int> xrunCount { 0 };

/** Samples JACK's DSP load every 100 ms for the given time. */
Figures measure (int seconds, const char* waitForPort)
{
    Figures figures;
    jack_status_t status {};
    auto* client = jack_client_open ("ponderabench", JackNoStartServer, &status);
    if (client == nullptr)
        return figures;

    jack_set_xrun_callback (client, [] (void*) { xrunCount.fetch_add (1); return 0; }, nullptr);
    jack_activate (client);

    if (waitForPort != nullptr
        && ! waitFor ([&] { return jack_port_by_name (client, waitForPort) != nullptr; }, 60000))
    {
        jack_client_close (client);
        return figures;
    }

    // Restoring 128 plug-ins and opening the device settle first.
    std::this_thread::sleep_for (std::chrono::seconds (3));
    xrunCount = 0;
    double sum = 0.0;
    int samples = 0;
    for (int i = 0; i < seconds * 10; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        sum += jack_cpu_load (client);
        ++samples;
    }
    figures.load = sum / samples;
    figures.xruns = xrunCount.load();
    figures.ok = true;
    jack_client_close (client);
    return figures;
}

/** A HOME with settings for the JACK device and an autosave of 64 channels,
    each with a delay and a compressor running in the application. */
bool prepareHome (const juce::File& home)
{
    const auto data = home.getChildFile (".config/Halvo Audio/Pondera");
    if (! data.createDirectory())
        return false;

    cindral::AudioEngine engine;
    engine.sandboxThirdParty = false;
    engine.prepare (48000.0, 256, channels, channels);
    engine.setChannelCount (channels);
    const auto delay = testing_support::describePlugin (testing_support::lv2::x42Delay);
    const auto compressor = testing_support::describePlugin (testing_support::lv2::lspCompressorMono);
    for (int c = 0; c < channels; ++c)
    {
        juce::String error;
        if (! engine.addPlugin (c, delay, -1, error) || ! engine.addPlugin (c, compressor, -1, error))
        {
            std::fprintf (stderr, "cannot add plug-ins: %s\n", error.toRawUTF8());
            return false;
        }
    }
    if (! cindral::session::saveToFile (cindral::session::capture (engine), data.getChildFile ("Autosave.pondera")))
        return false;

    juce::PropertiesFile settings (data.getChildFile ("Pondera.settings"), xmlSettingsOptions());
    setJackDevice (settings, "system");
    settings.setValue ("setupDone", true);
    settings.setValue ("sandboxThirdParty", false);
    return settings.saveIfNeeded();
}

void reportFigures (benchmark::State& state, const Figures& figures)
{
    state.counters["dsp_load_pct"] = figures.load;
    state.counters["xruns"] = figures.xruns;
    state.counters["seconds"] = measureSeconds();
}

Figures idleFigures;

void JackServerIdle (benchmark::State& state)
{
    for (auto _ : state)
    {
        JackServer server (channels);
        server.waitUntilReady (15000);
        idleFigures = measure (measureSeconds(), nullptr);
        if (! idleFigures.ok)
            state.SkipWithError ("no JACK server");
    }
    reportFigures (state, idleFigures);
}

void JackServerWithPondera64Channels2PluginsEach (benchmark::State& state)
{
    Figures figures;
    for (auto _ : state)
    {
        JackServer server (channels);
        server.waitUntilReady (15000);
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pondera-bench", {});
        if (! prepareHome (home))
        {
            state.SkipWithError ("cannot prepare the session");
            break;
        }

        platform::ChildProcess app;
        app.start ({ "/usr/bin/env", "HOME=" + home.getFullPathName(),
                     "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                     "HALVO_AUDIO_SUPPORT_DIR=" + home.getChildFile ("support").getFullPathName(),
                     PONDERA_APP_PATH, "--no-welcome" });
        figures = measure (measureSeconds(), "Pondera:out_64");
        if (const auto pid = app.getPid(); pid > 0)
        {
            ::kill (pid, SIGTERM);
            if (! app.waitForExit (20000))
                app.kill();
        }
        home.deleteRecursively();
        if (! figures.ok)
            state.SkipWithError ("Pondera did not open the JACK device");
    }
    reportFigures (state, figures);
    state.counters["engine_share_pct"] = figures.load - idleFigures.load;
}
} // namespace

BENCHMARK (JackServerIdle)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (JackServerWithPondera64Channels2PluginsEach)->Iterations (1)->Unit (benchmark::kSecond);
