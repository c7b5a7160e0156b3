// What one strip costs the UI timer when nothing changed: the ten insert slot
// views re-reading their chain and the two meters taking a peak, beside the
// same work when something did change. "tick_share_128" is the share of the
// 33 ms tick that 128 strips doing this work would take (1.0 = all of it).

#include "bench/ui/QuietActions.h"
#include "engine/AudioEngine.h"
#include "engine/InsertSlot.h"
#include "ui/InsertSlotView.h"
#include "ui/Theme.h"
#include "ui/Widgets.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double tickSeconds = 0.033;
constexpr double strips = 128.0;

using bench_support::QuietActions;

void setTickShare (benchmark::State& state, double repaints)
{
    state.counters["tick_share_128"] = benchmark::Counter (tickSeconds / strips,
                                                           benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
    state.counters["repaints_per_tick"] = repaints / (double) state.iterations();
}

/** Ten slot views over a chain of four offline plug-ins (no instance needed:
    the views read the same fields either way) and the "+ Insert" place. */
void slotViewsUpdate (benchmark::State& state)
{
    const bool changing = state.range (0) != 0;
    cindral::theme::startUp();
    cindral::AudioEngine engine;
    QuietActions actions;
    auto& chain = engine.channels[0]->chain;
    for (int i = 0; i < 4; ++i)
    {
        auto slot = std::make_unique<cindral::InsertSlot>();
        slot->description.name = "Plug-in " + juce::String (i);
        slot->description.manufacturerName = "Other Maker";
        slot->offlineReason = "held";
        chain.addInsert (std::move (slot), -1);
    }
    juce::OwnedArray<cindral::InsertSlotView> views;
    for (int i = 0; i < 10; ++i)
    {
        auto* v = views.add (new cindral::InsertSlotView (0, i, actions));
        v->setBounds (0, 0, 94, 24);
        v->visibleSlots = 6;
        v->updateFrom (chain, 48000.0);
    }
    auto count = [&] { int n = 0; for (auto* v : views) n += v->repaints; return n; };
    const int before = count();
    bool flip = false;
    for (auto _ : state)
    {
        if (changing)
            chain.getSlot (1)->description.name = (flip = ! flip) ? "Plug-in 1" : "Renamed";
        for (auto* v : views)
            v->updateFrom (chain, 48000.0);
    }
    setTickShare (state, count() - before);
}

/** Two meters of a stereo strip fed one tick's peaks. */
void meterPush (benchmark::State& state)
{
    const bool changing = state.range (0) != 0;
    cindral::theme::startUp();
    cindral::MeterBar left (true), right (true);
    left.setBounds (0, 0, 3, 300);
    right.setBounds (0, 0, 3, 300);
    std::atomic<float> peakLeft { 0.0f }, peakRight { 0.0f };
    left.pushLevel (0.25f);
    right.pushLevel (0.25f);
    const int before = left.repaints + right.repaints;
    float level = 0.25f;
    for (auto _ : state)
    {
        if (changing)
        {
            // A rising signal: every push moves the bar (falls are the animator's).
            level *= 1.05f;
            if (level > 1.0f)
            {
                level = 0.01f;
                left.level = left.hold = right.level = right.hold = -100.0f;
            }
        }
        peakLeft.store (level);
        peakRight.store (level);
        left.pushLevel (peakLeft.exchange (0.0f));
        right.pushLevel (peakRight.exchange (0.0f));
    }
    left.animator.stop();
    right.animator.stop();
    setTickShare (state, left.repaints + right.repaints - before);
}
} // namespace

BENCHMARK (slotViewsUpdate)->ArgName ("changing")->Arg (0)->Arg (1);
BENCHMARK (meterPush)->ArgName ("changing")->Arg (0)->Arg (1);
