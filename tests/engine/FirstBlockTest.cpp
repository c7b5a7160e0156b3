// A plug-in's first block after an edit plays on the audio thread without an
// allocation: the project's test VST3 in this process, through JUCE's host.

#include "tests/engine/AudioThreadAllocations.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cindral;

namespace
{
/** Allocations made by one block through the chain, as the audio thread plays it. */
int allocationsOfOneBlock (InsertChain& chain, juce::AudioBuffer<float>& buffer, int samples)
{
    float* channels[] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    engine_test::AllocationCount count;
    chain.process (channels, samples, nullptr, 1);
    return count.get();
}
} // namespace

TEST (FirstBlock, NoPluginAllocatesOnTheAudioThreadAfterAnEdit)
{
    struct Edit
    {
        const char* what;
        int block;   ///< the block size after the edit
        std::function<void (InsertChain&)> apply;
    };
    const Edit edits[] = {
        { "a new plug-in", 256, [] (InsertChain& c) { c.addInsert (engine_test::testPluginSlot(), -1); } },
        { "a replaced plug-in", 256, [] (InsertChain& c) { c.replaceInsert (0, engine_test::testPluginSlot()); } },
        { "a wider chain", 256, [] (InsertChain& c) { c.setBusChannels (2); } },
        { "a larger block", 512, [] (InsertChain& c) { c.prepare (48000.0, 512); } },
    };

    InsertChain chain (1);
    chain.prepare (48000.0, 256);
    chain.addInsert (engine_test::testPluginSlot(), -1);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    for (int b = 0; b < 3; ++b)
        allocationsOfOneBlock (chain, buffer, 256);

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        edit.apply (chain);
        ASSERT_NE (chain.getSlot (0), nullptr);
        ASSERT_NE (chain.getSlot (0)->plugin, nullptr);
        for (int b = 0; b < 3; ++b)
        {
            for (int i = 0; i < edit.block; ++i)
                buffer.setSample (0, i, 0.25f);
            EXPECT_EQ (allocationsOfOneBlock (chain, buffer, edit.block), 0) << "block " << b;
        }
        EXPECT_NEAR (buffer.getSample (0, 10), 0.25f, 1.0e-6f) << "the plug-in still plays";
        EXPECT_FALSE (chain.getSlot (0)->faulted.load());
    }
}
