// How much the recorder can take. The writer's ceiling: tracks at 96 kHz fed
// faster than real time for a fixed amount of audio; the writer keeps up when
// nothing is dropped, and its throughput over 130 tracks x 96 kHz is the
// headroom (on the build disk and on tmpfs, side by side). pushAudio: the
// audio thread's cost for 130 tracks x 512 frames, against the block's
// 5.3 ms at 96 kHz.

#include "recording/RecordMeters.h"
#include "recording/Recorder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

fs::path benchFolder (const char* base, const char* name)
{
    auto folder = fs::path (base) / ("pondera-recbench-" + std::to_string (getpid()) + "-" + name);
    fs::remove_all (folder);
    fs::create_directories (folder);
    return folder;
}

halvo::RecorderConfig configFor (const fs::path& folder, int tracks, double rate)
{
    halvo::RecorderConfig config;
    config.sampleRate = rate;
    for (int t = 0; t < tracks; ++t)
    {
        config.inputs.push_back (t % halvo::Recorder::sourceSlots);
        config.trackNames.push_back ("Track " + std::to_string (t + 1));
    }
    config.folders = { folder };
    return config;
}

struct Sources
{
    explicit Sources (int frames)
    {
        for (auto& s : storage)
            s.assign ((std::size_t) frames, 0.25f);
        for (int i = 0; i < halvo::Recorder::sourceSlots; ++i)
            table[i] = storage[i].data();
    }
    std::vector<float> storage[halvo::Recorder::sourceSlots];
    const float* table[halvo::Recorder::sourceSlots];
};

/** Feeds 10 s of 130 tracks at 96 kHz as fast as the ring allows (waiting
    only for room, never dropping) and reports how many times real time the
    writer moved it. */
void writerCeiling (benchmark::State& state, const char* base)
{
    const int tracks = 130;
    const double rate = 96000.0;
    const int block = 512;
    const auto seconds = 10.0;
    Sources sources (block);
    for (auto _ : state)
    {
        const auto folder = benchFolder (base, "ceiling");
        halvo::Recorder recorder;
        std::string error;
        if (! recorder.start (configFor (folder, tracks, rate), error))
        {
            state.SkipWithError (error.c_str());
            return;
        }
        const auto blocks = (std::int64_t) (seconds * rate / block);
        const auto started = std::chrono::steady_clock::now();
        for (std::int64_t b = 0; b < blocks; ++b)
        {
            while (recorder.getStats().ringFill > 0.9f)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            recorder.pushAudio (sources.table, block);
        }
        recorder.stop (60.0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        state.counters["x_130tr_96k"] = seconds / took.count();
        state.counters["dropped"] = (double) recorder.getStats().droppedFrames;
        fs::remove_all (folder);
    }
}

void pushAudioCost (benchmark::State& state)
{
    const int block = 512;
    const auto folder = benchFolder ("/tmp", "push");
    halvo::Recorder recorder;
    std::string error;
    recorder.start (configFor (folder, 130, 96000.0), error);
    Sources sources (block);
    for (auto _ : state)
    {
        // Measure only pushes that land in the ring, never the cheap drop.
        if (recorder.getStats().ringFill > 0.5f)
        {
            state.PauseTiming();
            while (recorder.getStats().ringFill > 0.05f)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            state.ResumeTiming();
        }
        recorder.pushAudio (sources.table, block);
    }
    const auto dropped = recorder.getStats().droppedFrames;
    recorder.stop (60.0);
    state.counters["share_of_block"] = benchmark::Counter (
        (double) state.iterations() * block / 96000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["dropped"] = (double) dropped;
    fs::remove_all (folder);
}
/** The track meters' cost for all 130 record sources x 512 frames, beside
    pushAudioCost: what arming adds to the audio thread's share of a block. */
void meterCost (benchmark::State& state)
{
    const int block = 512;
    cindral::RecordMeters meters;
    Sources sources (block);
    for (auto _ : state)
    {
        meters.measure (sources.table, block);
        benchmark::DoNotOptimize (meters);
    }
    state.counters["share_of_block"] = benchmark::Counter (
        (double) state.iterations() * block / 96000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (writerCeiling, build_disk, PONDERA_BUILD_DIR)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (writerCeiling, tmpfs, "/dev/shm")->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (pushAudioCost)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (meterCost)->Unit (benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
