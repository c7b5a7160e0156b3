// A full WING read and the apply of a 200-change plan against the stand-in on
// loopback, beside the bare query round trip they are made of, so that their
// cost reads as a multiple of one round trip.

#include "desk/DeskDriver.h"
#include "desk/PlanApply.h"
#include "tools/deskstandin/WingTable.h"

#include <benchmark/benchmark.h>

namespace
{
// Keeps the desk together with the result of its start, since a constructor can't return one; each
// benchmark tests it before opening a link.
struct Rig
{
    Rig()
    {
        // The table goes in before the start, so that no query can meet a desk without it.
        deskstandin::loadWing (desk, "USB");
        started = desk.start();
    }

    deskstandin::OscStandIn desk;
    bool started = false;
};

Rig& rig()
{
    // Built on the first call and shared by all three benchmarks. That call comes before the timed
    // loop, so loading and starting aren't measured; a failed start isn't tried again.
    static Rig instance;
    return instance;
}

void BM_QueryRoundTrip (benchmark::State& state)
{
    if (! rig().started)
        return state.SkipWithError ("stand-in did not start");
    cindral::wing::Link link ("127.0.0.1", rig().desk.controlPort());
    cindral::wing::osc::Message reply;
    // Returning from inside the loop is allowed here because SkipWithError has ended the run
    // first.
    for (auto _ : state)
        if (! link.query ("/ch/1/in/conn/grp", reply, 250))
            return state.SkipWithError ("no answer");
}
BENCHMARK (BM_QueryRoundTrip)->Unit (benchmark::kMicrosecond);

void BM_FullWingRead (benchmark::State& state)
{
    if (! rig().started)
        return state.SkipWithError ("stand-in did not start");
    const auto driver = cindral::remote::make ("WING");
    cindral::wing::Link link ("127.0.0.1", rig().desk.controlPort());
    for (auto _ : state)
    {
        // A fresh tree on each pass keeps one read from building on the last.
        juce::ValueTree tree;
        juce::String error;
        if (! driver->read (link, tree, error, {}))
            return state.SkipWithError (error.toRawUTF8());
    }
}
BENCHMARK (BM_FullWingRead)->Unit (benchmark::kMillisecond);

void BM_Apply200Changes (benchmark::State& state)
{
    if (! rig().started)
        return state.SkipWithError ("stand-in did not start");
    cindral::wing::Plan plan;
    // Five changes for each of 40 channels make the 200.
    for (int n = 1; n <= 40; ++n)
    {
        const auto ch = "/ch/" + juce::String (n);
        plan.changes.push_back ({ ch + "/in/conn/altgrp", cindral::wing::osc::Arg::text ("USB") });
        plan.changes.push_back ({ ch + "/in/conn/altin", cindral::wing::osc::Arg::integer (n) });
        plan.changes.push_back ({ ch + "/in/set/srcauto", cindral::wing::osc::Arg::integer (1) });
        plan.changes.push_back ({ ch + "/in/set/altsrc", cindral::wing::osc::Arg::integer (1) });
        plan.changes.push_back ({ "/io/out/USB/" + juce::String (n) + "/grp", cindral::wing::osc::Arg::text ("LCL") });
    }
    cindral::wing::Link link ("127.0.0.1", rig().desk.controlPort());
    juce::StringArray problems;
    // Every pass applies the same plan to the same desk, so from the second on it asks for values
    // already sent.
    for (auto _ : state)
        if (! cindral::wing::apply (link, plan, problems, {}))
            return state.SkipWithError (problems[0].toRawUTF8());
}
BENCHMARK (BM_Apply200Changes)->Unit (benchmark::kMillisecond);
} // namespace

// Defines main here, so this benchmark can't be linked together with JuceBenchMain.cpp.
BENCHMARK_MAIN();
