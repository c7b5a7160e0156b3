// What remembering costs: `skin` (lock, hash insertion, transform) against the
// bare transform `skinFor`, on the same colours under the same skin. Views call
// `skin` for nearly every colour of every paint.

#include "halvoui/Colours.h"
#include "halvoui/Skin.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
/** The colours of a typical paint: the palette plus literals, repeated. */
std::vector<juce::Colour> paintColours()
{
    std::vector<juce::Colour> colours;
    for (auto value : halvoui::namedColours())
        colours.emplace_back (value);

    juce::Random random (3);
    for (int i = 0; i < 46; ++i)
        colours.emplace_back ((juce::uint32) random.nextInt() | 0xff000000u);
    return colours;
}

void skinRemembering (benchmark::State& state)
{
    halvoui::setSkin (halvoui::skinFromNumber ((int) state.range (0)));
    const auto colours = paintColours();
    for (auto _ : state)
        for (auto c : colours)
            benchmark::DoNotOptimize (halvoui::skin (c));
    state.SetItemsProcessed (state.iterations() * (int64_t) colours.size());
}

void skinForOnly (benchmark::State& state)
{
    const auto kind = halvoui::skinFromNumber ((int) state.range (0));
    const auto colours = paintColours();
    for (auto _ : state)
        for (auto c : colours)
            benchmark::DoNotOptimize (halvoui::skinFor (kind, c));
    state.SetItemsProcessed (state.iterations() * (int64_t) colours.size());
}
} // namespace

BENCHMARK (skinRemembering)->DenseRange (0, 4);
BENCHMARK (skinForOnly)->DenseRange (0, 4);

BENCHMARK_MAIN();
