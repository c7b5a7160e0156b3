// What the set-up windows' polls cost with 128 channels and 128 outputs:
// the routing overview's 400 ms poll (the layout signature, then every
// chip's text) and the patch grid's used lists (rebuilt after every patch,
// at most once per 66 ms tick). "period_share" is the share of the poll
// period that one run takes (1.0 = all of it); the signature alone runs
// beside the full refresh for the ratio.

#include "bench/ui/QuietActions.h"
#include "engine/AudioEngine.h"
#include "ui/Theme.h"
#include "ui/setup/AudioIOPanel.h"
#include "ui/setup/RoutingPanel.h"
#include "ui/setup/RoutingRules.h"

#include <benchmark/benchmark.h>

namespace
{
using bench_support::QuietActions;

/** 128 channels, each straight out of its own output, with Main on 1-2 and
    eight mixes: every output carries something and some carry two. */
void fill (cindral::AudioEngine& engine)
{
    engine.prepare (48000.0, 512, 128, 128);
    engine.setChannelCount (128);
    for (int c = 0; c < 128; ++c)
        engine.channels[(size_t) c]->directOut = c;
    for (int m = 0; m < 8; ++m)
    {
        const int place = engine.addAuxBus ("Mix " + juce::String (m + 1), true, true);
        engine.auxBuses[(size_t) place]->outLeft = 2 * m;
        engine.auxBuses[(size_t) place]->outRight = 2 * m + 1;
    }
}

void setShare (benchmark::State& state, double periodSeconds)
{
    state.counters["period_share"] = benchmark::Counter (periodSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                             | benchmark::Counter::kInvert);
}

void routingSignature (benchmark::State& state)
{
    cindral::AudioEngine engine;
    fill (engine);
    for (auto _ : state)
        benchmark::DoNotOptimize (cindral::routing::signature (engine));
    setShare (state, 0.4);
}

void routingRefresh (benchmark::State& state)
{
    cindral::theme::startUp();
    cindral::AudioEngine engine;
    fill (engine);
    QuietActions actions;
    cindral::RoutingPanel panel (engine, actions);
    for (auto _ : state)
        panel.content().refresh();
    setShare (state, 0.4);
}

void gridUpdateUsed (benchmark::State& state)
{
    cindral::theme::startUp();
    cindral::AudioEngine engine;
    fill (engine);
    cindral::AudioIOPanel::Grid grid (engine);
    for (auto _ : state)
        grid.updateUsed();
    setShare (state, 0.066);
}
} // namespace

BENCHMARK (routingSignature)->Unit (benchmark::kMicrosecond);
BENCHMARK (routingRefresh)->Unit (benchmark::kMicrosecond);
BENCHMARK (gridUpdateUsed)->Unit (benchmark::kMicrosecond);
