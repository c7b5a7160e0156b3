// What one keystroke in the add-plug-in search costs over 1000 installed
// plug-ins: the row rebuild alone, and the whole panel update (rows, list
// content, selection) that the search box's text change runs. "frame_share"
// is the share of a 16 ms frame one keystroke takes (1.0 = all of it).

#include "ui/PluginSearch.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double frameSeconds = 0.016;
constexpr int pluginCount = 1000;

const char* const makers[] { "Halvo Audio", "Acme", "Audient", "Bright Labs", "Cobalt", "Delta Sound", "Echo Works",
                             "Ferrous", "Granite", "Harbour", "", "Zed" };
const char* const kinds[] { "Fx|EQ", "Fx|Dynamics", "Fx|Reverb", "Fx|Delay", "Effect", "Fx|Modulation", "Fx|Filter" };
const char* const formats[] { "VST3", "LV2", "AudioUnit" };

juce::Array<juce::PluginDescription> catalogue()
{
    juce::Array<juce::PluginDescription> out;
    for (int i = 0; i < pluginCount; ++i)
    {
        juce::PluginDescription d;
        d.name = juce::String (i % 3 == 0 ? "Comp " : i % 3 == 1 ? "Vintage EQ " : "Room Verb ") + juce::String (i);
        d.manufacturerName = makers[i % (int) std::size (makers)];
        d.category = kinds[i % (int) std::size (kinds)];
        d.pluginFormatName = formats[i % (int) std::size (formats)];
        d.descriptiveName = "A processor for live sound, number " + juce::String (i);
        d.fileOrIdentifier = "/usr/lib/plugins/" + d.manufacturerName + "/" + d.name;
        d.uniqueId = d.deprecatedUid = i;
        out.add (d);
    }
    // The caller's order: the maker's own first, then by maker.
    std::stable_sort (out.begin(), out.end(), [] (const auto& a, const auto& b) {
        const bool ownA = cindral::PluginSearch::isOwn (a), ownB = cindral::PluginSearch::isOwn (b);
        if (ownA != ownB)
            return ownA;
        return a.manufacturerName.compareIgnoreCase (b.manufacturerName) < 0;
    });
    return out;
}

/** The texts of typing "vintage eq" one key at a time, then deleting it again. */
juce::StringArray keystrokes()
{
    const juce::String word = "vintage eq";
    juce::StringArray out;
    for (int i = 0; i <= word.length(); ++i)
        out.add (word.substring (0, i));
    for (int i = word.length() - 1; i >= 0; --i)
        out.add (word.substring (0, i));
    return out;
}

void setFrameShare (benchmark::State& state)
{
    state.counters["frame_share"] = benchmark::Counter (frameSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                          | benchmark::Counter::kInvert);
}

void rowsOnly (benchmark::State& state)
{
    const auto plugins = catalogue();
    const juce::Array<juce::PluginDescription> recent { plugins[5], plugins[500], plugins[900] };
    const auto texts = keystrokes();
    int i = 0;
    for (auto _ : state)
    {
        auto rows = cindral::PluginSearch::rowsFor (texts[i++ % texts.size()], plugins, recent, {});
        benchmark::DoNotOptimize (rows);
    }
    setFrameShare (state);
}

void panelRebuild (benchmark::State& state)
{
    cindral::theme::startUp();
    const auto plugins = catalogue();
    cindral::PluginSearch panel ("Add to Vocal 1", plugins, { plugins[5], plugins[500], plugins[900] }, {});
    const auto texts = keystrokes();
    int i = 0;
    for (auto _ : state)
    {
        panel.search->setText (texts[i++ % texts.size()], false);
        panel.rebuild();
        benchmark::DoNotOptimize (panel.rows.data());
    }
    setFrameShare (state);
}
} // namespace

BENCHMARK (rowsOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (panelRebuild)->Unit (benchmark::kMicrosecond);
