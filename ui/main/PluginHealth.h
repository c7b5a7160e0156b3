#pragma once

namespace cindral
{
class AudioEngine;

/** What one sweep over the sandboxed plug-ins found. */
struct HealthSweep
{
    int newlyFaulted = 0;     ///< slots faulted now because their worker crashed or stalled
    int workersStopped = 0;   ///< hung workers whose process was still marked running
    int tooLate = 0;          ///< slots faulted now because their answers came too late to be heard
    bool latencyChanged = false;   ///< a sandboxed plug-in reported a new latency, now compensated
};

/** Walks every chain's slots (each read through the chain's message-side
    reader, which the audio thread never takes, so no chain plays dry for
    it) and, for each plug-in that runs in a sandbox worker: faults a slot
    whose worker crashed, stalled or is no longer running (a slot already
    faulted keeps its first reason), faults a slot whose worker goes on
    answering but misses most of its chunks (LateWatch) as using too much
    CPU, and stops a worker that failed while
    its process is still marked running, so that no request waits for it.
    Then has the engine follow the latencies the workers published.
    Message thread. */
HealthSweep sweepPluginHealth (AudioEngine& engine);
} // namespace cindral
