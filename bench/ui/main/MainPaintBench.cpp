// What the main window's mixer area costs as the channel count grows: a full
// offscreen redraw of the background, the strip viewport with every strip in
// its holder and the add tile, and the strip layout alone. The strips beyond
// the viewport should cost next to nothing, so 128 channels should redraw in
// about the time of 16. "ratio_128_16" interleaves both sizes in every
// iteration, so that both see the same machine state.

#include "engine/AudioEngine.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/BusStripView.h"
#include "ui/ChannelStripView.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/MasterPanel.h"
#include "ui/Theme.h"
#include "ui/main/AddTile.h"
#include "ui/main/MainBackground.h"
#include "ui/main/MainLayout.h"
#include "ui/main/MixSelection.h"
#include "ui/main/StripRebuild.h"
#include "ui/main/StripViewport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
/** The mixer area of the main window, built from the same parts. */
class MixerArea : public juce::Component
{
public:
    explicit MixerArea (int channels)
    {
        engine.prepare (48000.0, 512, channels, channels);
        engine.addAuxBus ("Wedge", true, true);
        addAndMakeVisible (viewport);
        viewport.setViewedComponent (&holder, false);
        viewport.setScrollBarsShown (false, true, false, false);
        viewport.setScrollBarThickness (10);
        holder.addAndMakeVisible (tile);
        setLookAndFeel (&look);
        setSize (1440, 900);
        cindral::rebuildStripViews (area);
        cindral::layoutStripViews (area);
    }

    ~MixerArea() override
    {
        strips.clear();
        busStrips.clear();
        setLookAndFeel (nullptr);
    }

    void resized() override
    {
        cindral::MainLayoutInput in;
        in.width = getWidth();
        in.height = getHeight();
        in.bar.targets = { { 50.0f, 60 }, { 40.0f, 50 } };
        in.paletteSize = 12;
        layout = cindral::layoutMainWindow (in);
        viewport.setBounds (layout.viewport);
    }

    void paint (juce::Graphics& g) override
    {
        cindral::paintMainBackground (g, cindral::backgroundFor (layout, {}, ! strips.isEmpty()));
    }

    void redraw()
    {
        juce::Graphics g (image);
        paintEntireComponent (g, true);
    }

    void relayout() { cindral::layoutStripViews (area); }

    cindral::CindralLookAndFeel look;
    cindral::AudioEngine engine;
    mixer_test::RecordingActions actions { engine };
    cindral::StripViewport viewport;
    juce::Component holder;
    cindral::AddTile tile;
    juce::OwnedArray<cindral::ChannelStripView> strips;
    juce::OwnedArray<cindral::BusStripView> busStrips;
    int layoutChannelCount = -1;
    juce::String layoutPairs;
    juce::Array<int> layoutBuses;
    cindral::MixSelection selection;
    juce::TextButton openAudio, channelCount;
    cindral::MasterPanel master { engine, actions };
    cindral::StripArea area { engine, actions, viewport, holder, tile, strips, busStrips, layoutChannelCount,
                              layoutPairs, layoutBuses, selection,
                              openAudio, channelCount, master };
    cindral::MainLayout layout;
    juce::Image image { juce::Image::ARGB, 1440, 900, true };
};

void MainRedraw (benchmark::State& state)
{
    cindral::theme::startUp();
    MixerArea area ((int) state.range (0));
    for (auto _ : state)
        area.redraw();
}

void LayoutStrips (benchmark::State& state)
{
    cindral::theme::startUp();
    MixerArea area ((int) state.range (0));
    for (auto _ : state)
        area.relayout();
}

/** Both sizes in each iteration; the counter is the time of 128 over 16. */
void RedrawRatio (benchmark::State& state)
{
    cindral::theme::startUp();
    MixerArea small (16), large (128);
    using clock = std::chrono::steady_clock;
    clock::duration smallTime {}, largeTime {};
    for (auto _ : state)
    {
        auto t0 = clock::now();
        small.redraw();
        auto t1 = clock::now();
        large.redraw();
        auto t2 = clock::now();
        smallTime += t1 - t0;
        largeTime += t2 - t1;
    }
    state.counters["ratio_128_16"] = std::chrono::duration<double> (largeTime).count()
                                     / std::max (std::chrono::duration<double> (smallTime).count(), 1e-12);
}
} // namespace

BENCHMARK (MainRedraw)->Arg (16)->Arg (128)->Unit (benchmark::kMillisecond);
BENCHMARK (LayoutStrips)->Arg (16)->Arg (128)->Unit (benchmark::kMicrosecond);
BENCHMARK (RedrawRatio)->Unit (benchmark::kMillisecond);
