// How often a chain plays a dry block (its plug-ins skipped) while the message
// thread works on it: 10,000 blocks of 64 samples on an audio thread paced at
// 250 us, through a chain holding the test plug-in at -6 dB, while the
// message side either edits the chain with plug-ins that take 40 ms to
// prepare, or reads every slot at 30 Hz. Beside each, the same reader against
// a chain guarded by a lock that the audio thread only try-locks, the way
// chains once were, so the two figures come from one machine state.
// Counter dry_per_10k: the goal is 0.

#include "engine/InsertChain.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
constexpr int block = 64;
constexpr int blocks = 10000;
constexpr float input = 0.5f;
constexpr float minus6 = 0.50119f;

std::unique_ptr<cindral::InsertSlot> testSlot()
{
    auto slot = std::make_unique<cindral::InsertSlot>();
    slot->setPlugin (testing_support::loadPlugin (testing_support::testPluginBundle().getFullPathName(), 48000.0, block));
    return slot;
}

/** Runs the audio thread over a chain holding the -6 dB plug-in while `messageSide`
    works, and returns the dry blocks. `guard`, when given, is try-locked around each block. */
template <typename MessageSide>
int dryBlocks (cindral::InsertChain& chain, juce::CriticalSection* guard, MessageSide&& messageSide)
{
    std::atomic<bool> done { false };
    std::atomic<int> dry { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, block);
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, block);

            if (guard == nullptr)
            {
                chain.process (buffer.getArrayOfWritePointers(), block, nullptr, 1);
            }
            else if (const juce::ScopedTryLock tl (*guard); tl.isLocked())
            {
                chain.process (buffer.getArrayOfWritePointers(), block, nullptr, 1);
            }

            if (std::abs (buffer.getSample (0, block - 1) - input * minus6) > 1.0e-3f)
                dry.fetch_add (1);
            next += std::chrono::microseconds (250);
            std::this_thread::sleep_until (next);
        }
        done = true;
    });

    messageSide (done);
    audio.join();
    return dry.load();
}

/** What a strip reads of a chain on each tick of the main window's timer. */
int readChain (const cindral::InsertChain& chain)
{
    int seen = chain.getLatencySamples();
    for (int i = 0; auto* slot = chain.getSlot (i); ++i)
        seen += slot->description.name.length() + slot->faultText().length() + (slot->bypassed.load() ? 1 : 0);
    return seen;
}

struct Rig
{
    Rig()
    {
        chain.prepare (48000.0, block);
        auto gain = testSlot();
        if (gain->plugin == nullptr)
            return;
        testing_support::setParameter (*gain->plugin, "Gain", 54.0f / 72.0f);
        chain.addInsert (std::move (gain), -1);
    }

    bool ready() const { return chain.getNumSlots() == 1; }

    cindral::InsertChain chain { 2 };
};

void report (benchmark::State& state, int dry)
{
    state.counters["dry_per_10k"] = benchmark::Counter ((double) dry * 10000.0 / blocks);
}

void ChainEditWithSlowPrepares (benchmark::State& state)
{
    for (auto _ : state)
    {
        Rig rig;
        if (! rig.ready())
            return state.SkipWithError ("test plug-in not built");

        setenv ("PONDERA_TEST_PLUGIN_PREPARE_MS", "40", 1);
        const int dry = dryBlocks (rig.chain, nullptr, [&] (std::atomic<bool>& done)
        {
            while (! done.load())
            {
                for (int i = 0; i < 3 && ! done.load(); ++i)
                    rig.chain.addInsert (testSlot(), 0);
                while (rig.chain.getNumSlots() > 1)
                    rig.chain.removeInsert (0).reset();
            }
        });
        unsetenv ("PONDERA_TEST_PLUGIN_PREPARE_MS");
        report (state, dry);
    }
}

/** A reader that reads every slot, then pauses (33 ms: the main window's timer; 0: a tight loop). */
void Reader (benchmark::State& state, std::chrono::milliseconds pause, bool lockedReference)
{
    for (auto _ : state)
    {
        Rig rig;
        if (! rig.ready())
            return state.SkipWithError ("test plug-in not built");

        juce::CriticalSection guard;
        const int dry = dryBlocks (rig.chain, lockedReference ? &guard : nullptr, [&] (std::atomic<bool>& done)
        {
            while (! done.load())
            {
                {
                    const juce::ScopedLock sl (guard);
                    benchmark::DoNotOptimize (readChain (rig.chain));
                }
                if (pause.count() > 0)
                    std::this_thread::sleep_for (pause);
            }
        });
        report (state, dry);
    }
}

BENCHMARK (ChainEditWithSlowPrepares)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (Reader, at30Hz, std::chrono::milliseconds (33), false)->Name ("ReaderAt30Hz")->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (Reader, at30HzLocked, std::chrono::milliseconds (33), true)->Name ("ReaderAt30Hz/LockedReference")->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (Reader, tight, std::chrono::milliseconds (0), false)->Name ("TightReader")->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (Reader, tightLocked, std::chrono::milliseconds (0), true)->Name ("TightReader/LockedReference")->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
