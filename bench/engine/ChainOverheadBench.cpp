// What an insert chain costs on top of the plug-ins it runs: ten trivial
// gain plug-ins run through a chain, against the same ten called directly,
// against one called directly, at 128 samples.

#include "engine/InsertChain.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace
{
// Times one 128-sample stereo block through a single plug-in, through ten in a plain loop and
// through ten in an insert chain, so the third time minus the second is the chain's own cost. The
// three benchmarks share one fixture, built by whichever runs first, with separate plug-in
// instances for the loop and the chain. main starts JUCE before that can happen and destroys the
// fixture before JUCE shuts down.
constexpr int blockSize = 128;
constexpr int pluginCount = 10;

std::unique_ptr<juce::AudioPluginInstance> loadGain()
{
    return testing_support::loadPlugin (testing_support::testPluginBundle().getFullPathName(), 48000.0, blockSize);
}

struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < pluginCount; ++i)
        {
            auto plugin = loadGain();
            // Stopping here leaves fewer than ten entries in direct, which makes ready() false,
            // and the chain unprepared, so each benchmark must check ready() before processing.
            if (plugin == nullptr)
                return;
            plugin->setPlayConfigDetails (2, 2, 48000.0, blockSize);
            plugin->prepareToPlay (48000.0, blockSize);
            direct.push_back (std::move (plugin));

            auto slot = std::make_unique<cindral::InsertSlot>();
            slot->setPlugin (loadGain());
            chain.addInsert (std::move (slot), -1);
        }
        chain.prepare (48000.0, blockSize);
        buffer.clear();
    }

    bool ready() const { return (int) direct.size() == pluginCount; }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> direct;
    cindral::InsertChain chain { 2 };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

// A pointer, not a static object, so that no plug-in loads before main has set up JUCE.
std::unique_ptr<Fixture> theFixture;

Fixture& fixture()
{
    if (theFixture == nullptr)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void fillSignal (juce::AudioBuffer<float>& buffer)
{
    // Processing is in place, so without a refill each pass would apply the gain to the previous
    // output. All three loops pay for the fill, so it cancels out when their times are subtracted.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, blockSize);
}

void OneGainPluginDirect (benchmark::State& state)
{
    auto& f = fixture();
    if (! f.ready())
        return state.SkipWithError ("test plug-in not built");
    for (auto _ : state)
    {
        fillSignal (f.buffer);
        f.direct[0]->processBlock (f.buffer, f.midi);
        benchmark::DoNotOptimize (f.buffer.getReadPointer (0));
    }
}

void TenGainPluginsDirect (benchmark::State& state)
{
    auto& f = fixture();
    if (! f.ready())
        return state.SkipWithError ("test plug-in not built");
    for (auto _ : state)
    {
        fillSignal (f.buffer);
        for (auto& plugin : f.direct)
            plugin->processBlock (f.buffer, f.midi);
        benchmark::DoNotOptimize (f.buffer.getReadPointer (0));
    }
}

void TenGainPluginsInAChain (benchmark::State& state)
{
    auto& f = fixture();
    if (! f.ready())
        return state.SkipWithError ("test plug-in not built");
    for (auto _ : state)
    {
        fillSignal (f.buffer);
        f.chain.process (f.buffer.getArrayOfWritePointers(), blockSize, nullptr, 1);
        benchmark::DoNotOptimize (f.buffer.getReadPointer (0));
    }
}

BENCHMARK (OneGainPluginDirect);
BENCHMARK (TenGainPluginsDirect);
BENCHMARK (TenGainPluginsInAChain);
} // namespace

int main (int argc, char** argv)
{
    // Hosting VST3 needs a message manager on this thread.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    // Runs the benchmarks on this thread, so plug-ins are loaded where the message manager lives.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFixture.reset();  // plug-ins go while the message manager still exists
    return 0;
}
