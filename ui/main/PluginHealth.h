#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace cindral
{
class AudioEngine;

/** A plug-in that passes dry because the sandboxed plug-ins before it in the
    callback leave it too little of the period. */
struct DryForTime
{
    juce::String uid;       ///< the slot's identity
    juce::String plugin;    ///< the plug-in's name
    juce::String chain;     ///< the strip it is on, as the user knows it
};

/** What one sweep over the sandboxed plug-ins found. */
struct HealthSweep
{
    int newlyFaulted = 0;     ///< slots faulted now because their worker crashed or stalled
    int workersStopped = 0;   ///< hung workers whose process was still marked running
    int tooLate = 0;          ///< slots faulted now because their answers came too late to be heard
    std::vector<DryForTime> dryForTime;   ///< plug-ins that play dry for want of the callback's time (not faulted)
    bool latencyChanged = false;   ///< a sandboxed plug-in reported a new latency, now compensated
};

/** Walks every chain's slots (each read through the chain's message-side
    reader, which the audio thread never takes, so no chain plays dry for
    it) and, for each plug-in that runs in a sandbox worker: faults a slot
    whose worker crashed, stalled or is no longer running (a slot already
    faulted keeps its first reason), faults a slot whose worker goes on
    answering but misses most of the chunks it was fully waited for
    (LateWatch) as using too much CPU, lists one that passes dry because
    the plug-ins before it took the time, and stops a worker that failed
    while its process is still marked running, so that no request waits
    for it. Then has the engine follow the latencies the workers published.
    Message thread. */
HealthSweep sweepPluginHealth (AudioEngine& engine);

/** What the window tells the user about plug-ins that play dry for want of time. */
struct DryNoticeText
{
    juce::String title, detail;
};

/** The words for plug-ins that play dry because their chain needs more
    time than the buffer gives, and what mends it. */
DryNoticeText dryForTimeText (const std::vector<DryForTime>& dry);

/** Decides when the user is told of plug-ins that play dry for want of
    time: as soon as a sweep finds one not told of yet, with every one
    found then. One that plays again for about ten seconds of sweeps is
    told of anew if it goes dry again; one that keeps going in and out is
    not told of again meanwhile. */
class DryForTimeNotice
{
public:
    /** After each sweep: the notice to show now, if any. */
    std::optional<DryNoticeText> update (const std::vector<DryForTime>& found);

    /** Sweeps a plug-in must play without going dry before it is told of again. */
    static constexpr int forgetAfterSweeps = 30;

private:
    struct Told
    {
        juce::String uid;
        int sweepsSince = 0;
    };
    std::vector<Told> told;
};
} // namespace cindral
