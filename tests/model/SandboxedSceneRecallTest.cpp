// Scene recalls set a sandboxed plug-in's state in its worker while the audio
// keeps coming: the worker's audio answers never wait for it.

#include "engine/AudioEngine.h"
#include "model/SceneManager.h"
#include "sandbox/PluginControls.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxedPlugin.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace cindral;

namespace
{
/** The value the plug-in's first continuous control shows, read through its worker. */
double firstContinuous (juce::AudioPluginInstance& plugin, int& index)
{
    for (const auto& c : controls::list (plugin))
        if (c.steps == 0)
        {
            index = c.index;
            return c.value;
        }
    index = -1;
    return 0.0;
}
} // namespace

TEST (SandboxedSceneRecall, TwentyRecallsOfARealPluginsStateCostItsAudioNoChunk)
{
    const auto description = testing_support::describePlugin (testing_support::lv2::lspCompressorMono);
    ASSERT_TRUE (description.name.isNotEmpty()) << "LSP Compressor Mono is not installed";
    sandbox::SandboxProcess::setStopGraceMs (300);

    constexpr int block = 1024;
    AudioEngine engine;
    engine.sandboxThirdParty = true;
    // Each answer may take 100 ms, far more than any state call leaves the
    // audio alone for when it runs beside it, far less than one that holds
    // the audio back while the plug-in reads its state.
    engine.sandboxWaitBudgetForTests = 0.1;
    engine.prepare (48000.0, block, 2, 2);
    engine.setChannelCount (2);

    juce::String error;
    auto slot = engine.createSlot (description, error, 1);
    ASSERT_NE (slot, nullptr) << error;
    ASSERT_NE (slot->sandboxed, nullptr);
    auto* proxy = dynamic_cast<sandbox::SandboxedPlugin*> (slot->plugin.get());
    ASSERT_NE (proxy, nullptr);
    auto* inserted = slot.get();
    engine.channels[0]->chain.addInsert (std::move (slot), -1);

    // Blocks paced as a device asks for them, on their own thread.
    std::atomic<bool> stop { false };
    std::atomic<int> callbacks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> in (2, block), out (2, block);
        for (int i = 0; i < block; ++i)
            in.setSample (0, i, 0.5f * std::sin (0.02f * (float) i)), in.setSample (1, i, 0.0f);
        const auto period = std::chrono::microseconds (block * 1000000 / 48000);
        auto next = std::chrono::steady_clock::now();
        while (! stop.load())
        {
            out.clear();
            engine.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, block, {});
            ++callbacks;
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    // No ASSERT from here until the audio thread is joined.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return callbacks.load() >= 10; }, 5000));

    // Two scenes that hold the plug-in at different settings.
    auto& scenes = engine.sceneManager;
    int control = -1;
    const double first = firstContinuous (*proxy, control);
    EXPECT_GE (control, 0);
    scenes.add ("A");
    juce::String text;
    EXPECT_TRUE (controls::set (*proxy, control, first < 0.5 ? 0.9f : 0.1f, text));
    // The plug-in takes a control change on with its next audio.
    const int setAt = callbacks.load();
    testing_support::pumpMessagesUntil ([&] { return callbacks.load() >= setAt + 10; }, 5000);
    scenes.add ("B");

    const int missedBefore = proxy->getMissedChunks();
    const int callbacksBefore = callbacks.load();

    std::vector<double> recalled;
    for (int r = 0; r < 20; ++r)
    {
        scenes.recall (r % 2);
        int index = -1;
        recalled.push_back (firstContinuous (*proxy, index));
    }
    testing_support::pumpMessagesUntil ([&] { return callbacks.load() >= callbacksBefore + 40; }, 5000);
    stop = true;
    audio.join();

    EXPECT_GE (callbacks.load() - callbacksBefore, 20) << "the audio went on during the recalls";
    EXPECT_EQ (proxy->getMissedChunks() - missedBefore, 0) << "a recall held the audio back";
    EXPECT_FALSE (proxy->hasFailed());
    EXPECT_FALSE (inserted->faulted.load());
    for (int r = 2; r < 20; ++r)
        EXPECT_EQ (recalled[(size_t) r], recalled[(size_t) r % 2]) << "recall " << r;
    EXPECT_NE (recalled[0], recalled[1]) << "the scenes' states reached the plug-in";
}
