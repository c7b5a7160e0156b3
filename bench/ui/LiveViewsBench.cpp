// What the two live views cost their timers: the user keys bar repainting on
// its 50 ms beat timer, and the volunteer view taking a new live model and
// repainting every tile for 128 channels on the main window's 100 ms refresh,
// beside the remote's JSON of the same model. "period_share" is the share of
// the timer period one refresh takes (0.01 = 1 %).

#include "engine/AudioEngine.h"
#include "model/UserKeys.h"
#include "remote/LiveModel.h"
#include "ui/Theme.h"
#include "ui/UserKeysBar.h"
#include "ui/VolunteerView.h"

#include <benchmark/benchmark.h>

namespace
{
void setShare (benchmark::State& state, double periodSeconds)
{
    state.counters["period_share"] = benchmark::Counter (periodSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                            | benchmark::Counter::kInvert);
}

cindral::LiveModel liveModel (int channels, int tick)
{
    cindral::LiveModel m;
    m.setScenes ({ "Welcome", "Song 1", "Song 2", "Sermon", "Closing" }, 1);
    m.deskAvailable = true;
    m.deskName = "WING";
    m.cpu = 0.12;
    m.latency = 5.3;
    m.setHealth ({ true, false, 0 });
    for (int c = 0; c < channels; ++c)
        m.channels.push_back ({ c, "Channel " + juce::String (c + 1), juce::Colour (0xff7fa8e8), c % 7 == 0, c % 5 == 0,
                                (float) ((c * 37 + tick * 11) % 100) / 100.0f, -6.25f, c % 4 });
    return m;
}

/** One 50 ms tick of the keys bar with a delay-tap key: the timer asks for a
    repaint and the bar paints all eight pads. */
void keysBarTick (benchmark::State& state)
{
    cindral::theme::startUp();
    cindral::AudioEngine engine;
    auto& keys = engine.userKeys.keys;
    keys[0].kind = cindral::UserKey::Kind::tap;
    keys[0].taps = { { "x", 1, "Time", true, 1.0 } };
    keys[1].name = "Choir mute";
    keys[1].colour = 0xffe7a33e;
    keys[2].kind = cindral::UserKey::Kind::setTempo;
    keys[3].fKey = 2;

    cindral::UserKeysBar bar (engine);
    bar.stopTimer();
    bar.setSize (1200, 50);
    juce::Image image (juce::Image::ARGB, 1200, 50, true);
    for (auto _ : state)
    {
        bar.timerCallback();
        juce::Graphics g (image);
        bar.paintEntireComponent (g, false);
    }
    setShare (state, 0.050);
}

/** One refresh of the volunteer view: a new model and a repaint of the
    whole view with its tiles (all 128 laid out, the visible ones painted). */
void volunteerRefresh (benchmark::State& state)
{
    cindral::theme::startUp();
    const int channels = (int) state.range (0);
    cindral::VolunteerView view;
    view.setSize (1400, 900);
    std::vector<cindral::LiveModel> models { liveModel (channels, 0), liveModel (channels, 1) };
    view.setModel (models[0]);
    juce::Image image (juce::Image::ARGB, 1400, 900, true);
    size_t tick = 0;
    for (auto _ : state)
    {
        view.setModel (models[++tick % 2]);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
    setShare (state, 0.100);
}

/** The parts of that refresh: taking the model alone, and painting only
    what a refresh marks dirty (the tile area in view, and the status row). */
void volunteerParts (benchmark::State& state)
{
    cindral::theme::startUp();
    const bool paint = state.range (0) != 0;
    cindral::VolunteerView view;
    view.setSize (1400, 900);
    std::vector<cindral::LiveModel> models { liveModel (128, 0), liveModel (128, 1) };
    view.setModel (models[0]);
    auto& viewport = view.tileViewport();
    juce::Image image (juce::Image::ARGB, 1400, 900, true);
    size_t tick = 0;
    for (auto _ : state)
    {
        view.setModel (models[++tick % 2]);
        if (paint)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (viewport.getBounds());
            g.setOrigin (viewport.getPosition());
            view.tileGrid().paintEntireComponent (g, false);
        }
    }
    setShare (state, 0.100);
}

/** One 100 ms refresh at 128 channels as the window pays for it: a new
    model, then one paint of the view clipped to the region the refresh
    marked dirty. Arg 0 marks what the view used to (every tile in view, and
    the header and status rows), arg 1 what it marks now (changedAreas: here
    every meter moves, names and mutes do not); side by side in one run. */
void volunteerDirtyRefresh (benchmark::State& state)
{
    cindral::theme::startUp();
    const bool onlyChanged = state.range (0) != 0;
    cindral::VolunteerView view;
    view.setSize (1400, 900);
    std::vector<cindral::LiveModel> models { liveModel (128, 0), liveModel (128, 1) };
    view.setModel (models[0]);
    auto& viewport = view.tileViewport();
    auto& grid = view.tileGrid();
    const auto gridOrigin = viewport.getPosition() + grid.getPosition();
    juce::Image image (juce::Image::ARGB, 1400, 900, true);
    size_t tick = 0;
    for (auto _ : state)
    {
        const auto& next = models[++tick % 2];
        juce::RectangleList<int> dirty;
        if (onlyChanged)
        {
            for (auto area : cindral::VolunteerView::changedAreas (view.getModel(), next, grid.getWidth()))
                dirty.addWithoutMerging (area + gridOrigin);
            dirty.clipTo (viewport.getBounds());
        }
        else
        {
            dirty.add (viewport.getBounds());
            dirty.add ({ 24, 16, 1400 - 48, 88 });   // header, status and health rows
        }
        view.setModel (next);
        if (! dirty.isEmpty())
        {
            juce::Graphics g (image);
            g.reduceClipRegion (dirty);
            view.paintEntireComponent (g, false);
        }
    }
    setShare (state, 0.100);
}

/** The same tick's JSON for the phone remote. */
void liveJson (benchmark::State& state)
{
    const auto model = liveModel ((int) state.range (0), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize (model.toJson());
    setShare (state, 0.100);
}
} // namespace

BENCHMARK (keysBarTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (volunteerRefresh)->Arg (16)->Arg (128)->Unit (benchmark::kMicrosecond);
BENCHMARK (volunteerParts)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (volunteerDirtyRefresh)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (liveJson)->Arg (16)->Arg (128)->Unit (benchmark::kMicrosecond);
