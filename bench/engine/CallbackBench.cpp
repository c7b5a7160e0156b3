// What the mixing callback costs per block with empty chains: 1, 32 and 128
// channels at 64, 128 and 512 samples, with every channel sending to all 8
// buses or to none. Beside it, a bare reference loop doing the least
// arithmetic of the same work (trim, ramped fader, constant-power pan into
// the main mix, 8 stereo sends, a peak meter per channel). The counter
// "rt_share" is the block's cost as a share of its real-time duration.
//
// engineAgainstBare runs the two side by side at 128 channels sending to all
// 8 stereo buses, blocks of 32 to 512: turn by turn, a few blocks of each,
// timed on the thread's own CPU clock so that time the thread spends
// descheduled on a busy machine counts for neither. Counters engine_us and
// bare_us are per block, ratio is engine / bare; run with
// --benchmark_repetitions=5 for medians.

#include "engine/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace
{
constexpr double rate = 48000.0;

struct Callback
{
    Callback (int channels, int block, bool sends) : in (channels, block), out (2, block)
    {
        engine.prepare (rate, block, channels, 2);
        engine.setChannelCount (channels);
        engine.mainBus.outLeft = 0;
        engine.mainBus.outRight = 1;
        for (int b = 0; b < cindral::numAuxBuses; ++b)
            engine.addAuxBus ("Mix", true, true);
        for (int c = 0; c < channels; ++c)
        {
            for (int b = 0; b < cindral::numAuxBuses; ++b)
                engine.channels[(size_t) c]->sends[(size_t) b] = sends ? -10.0f : -60.0f;
            for (int i = 0; i < block; ++i)
                in.setSample (c, i, 0.1f * std::sin (0.01f * (float) (i + c)));
        }
    }

    void run()
    {
        engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), in.getNumChannels(),
                                                 out.getArrayOfWritePointers(), 2, in.getNumSamples(), {});
    }

    cindral::AudioEngine engine;
    juce::AudioBuffer<float> in, out;
};

/** The least the same mix needs: no chains, no focus, no crowd, no keys. */
struct Reference
{
    Reference (int channels, int block) : in (channels, block), main (2, block), buses (16, block),
                                          peaks ((size_t) channels, 0.0f)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < block; ++i)
                in.setSample (c, i, 0.1f * std::sin (0.01f * (float) (i + c)));
    }

    void run (bool sends)
    {
        const int n = in.getNumSamples();
        main.clear();
        buses.clear();
        float* mainL = main.getWritePointer (0);
        float* mainR = main.getWritePointer (1);
        for (int c = 0; c < in.getNumChannels(); ++c)
        {
            const float* x = in.getReadPointer (c);
            const float trim = 0.9f, fader = 0.8f, step = 1.0e-6f;
            const float panL = 0.7071f, panR = 0.7071f;
            float g = fader, peak = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const float s = x[i] * trim;
                g += step;
                mainL[i] += s * g * panL;
                mainR[i] += s * g * panR;
                peak = std::max (peak, std::abs (s));
            }
            if (sends)
                for (int b = 0; b < 16; b += 2)
                {
                    float* l = buses.getWritePointer (b);
                    float* r = buses.getWritePointer (b + 1);
                    for (int i = 0; i < n; ++i)
                    {
                        const float s = x[i] * trim * 0.3f;
                        l[i] += s * panL;
                        r[i] += s * panR;
                    }
                }
            peaks[(size_t) c] = std::max (peaks[(size_t) c], peak);
        }
        benchmark::DoNotOptimize (peaks.data());
        benchmark::ClobberMemory();
    }

    juce::AudioBuffer<float> in, main, buses;
    std::vector<float> peaks;
};

template <typename Body>
void measure (benchmark::State& state, int block, Body&& body)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    const double perBlock = seconds / (double) juce::jmax<int64_t> (1, state.iterations());
    state.counters["rt_share"] = perBlock / ((double) block / rate);
}

void engineCallback (benchmark::State& state)
{
    const int channels = (int) state.range (0), block = (int) state.range (1);
    Callback rig (channels, block, state.range (2) != 0);
    measure (state, block, [&] { rig.run(); });
}

void bareReference (benchmark::State& state)
{
    const int channels = (int) state.range (0), block = (int) state.range (1);
    Reference rig (channels, block);
    const bool sends = state.range (2) != 0;
    measure (state, block, [&] { rig.run (sends); });
}

double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void engineAgainstBare (benchmark::State& state)
{
    constexpr int channels = 128, turn = 8;
    const int block = (int) state.range (0);
    Callback engine (channels, block, true);
    Reference bare (channels, block);

    // Ramps settle and every line and buffer is touched before timing starts.
    for (int i = 0; i < 4 * (int) (rate / block); ++i)
    {
        engine.run();
        bare.run (true);
    }

    double engineSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state)
    {
        const double t0 = threadSeconds();
        for (int i = 0; i < turn; ++i)
            engine.run();
        const double t1 = threadSeconds();
        for (int i = 0; i < turn; ++i)
            bare.run (true);
        const double t2 = threadSeconds();
        engineSeconds += t1 - t0;
        bareSeconds += t2 - t1;
    }
    const double blocks = (double) turn * (double) juce::jmax<int64_t> (1, state.iterations());
    state.counters["engine_us"] = 1.0e6 * engineSeconds / blocks;
    state.counters["bare_us"] = 1.0e6 * bareSeconds / blocks;
    state.counters["ratio"] = bareSeconds > 0.0 ? engineSeconds / bareSeconds : 0.0;
}

void arguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "channels", "block", "sends" });
    for (int sends : { 0, 1 })
        for (int block : { 64, 128, 512 })
            for (int channels : { 1, 32, 128 })
                b->Args ({ channels, block, sends });
}
} // namespace

BENCHMARK (engineCallback)->Apply (arguments);
BENCHMARK (bareReference)->Apply (arguments);
BENCHMARK (engineAgainstBare)->ArgName ("block")->Arg (32)->Arg (64)->Arg (128)->Arg (256)->Arg (512);
