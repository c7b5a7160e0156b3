// A plug-in's first block after an edit plays on the audio thread without an
// allocation: the project's test VST3 in this process, through JUCE's host,
// and in a sandbox worker's audio loop (the worker run in this process).

#include "sandbox/Protocol.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SandboxWorker.h"
#include "sandbox/SharedBlock.h"
#include "tests/common/TestSupport.h"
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

TEST (FirstBlock, APlugInArrivingInAChainPreparedWhileEmptyPlaysTheWholeBlock)
{
    // An empty chain has no working buffers of the current block: the first
    // plug-in brings them, on the message thread, before the audio thread sees it.
    struct Case
    {
        const char* what;
        std::function<void (InsertChain&)> before;
    };
    const Case cases[] = {
        { "never held a plug-in", [] (InsertChain& c) { c.prepare (48000.0, 1024); } },
        { "emptied, then a larger block", [] (InsertChain& c)
          {
              c.prepare (48000.0, 256);
              c.addInsert (engine_test::testPluginSlot(), -1);
              c.removeInsert (0);
              c.prepare (48000.0, 1024);
          } },
        { "a larger block while empty, then a smaller one", [] (InsertChain& c)
          {
              c.prepare (48000.0, 1024);
              c.addInsert (engine_test::testPluginSlot(), -1);
              c.clearInserts();
              c.prepare (48000.0, 64);
              c.prepare (48000.0, 1024);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InsertChain chain (2);
        c.before (chain);
        chain.addInsert (engine_test::testPluginSlot(), -1);
        ASSERT_NE (chain.getSlot (0)->plugin, nullptr);

        juce::AudioBuffer<float> buffer (2, 1024);
        for (int b = 0; b < 3; ++b)
        {
            for (int i = 0; i < 1024; ++i)
            {
                buffer.setSample (0, i, 0.25f);
                buffer.setSample (1, i, -0.5f);
            }
            EXPECT_EQ (allocationsOfOneBlock (chain, buffer, 1024), 0) << "block " << b;
        }
        // Buffers of a smaller block would let the right side run over the left.
        EXPECT_EQ (buffer.findMinMax (0, 0, 1024), juce::Range<float> (0.25f, 0.25f));
        EXPECT_EQ (buffer.findMinMax (1, 0, 1024), juce::Range<float> (-0.5f, -0.5f));
        EXPECT_FALSE (chain.getSlot (0)->faulted.load());
    }
}

TEST (FirstBlock, AWorkersFirstChunkAfterAPrepareAllocatesNothing)
{
    using namespace cindral::sandbox;

    const auto token = makeAudioPathToken();
    const auto file = sharedBlockFileFor (token);
    IpcSignal signal;
    ASSERT_TRUE (signal.create (signalNameFor (token)));
    ASSERT_TRUE (createZeroBlock (file));
    juce::MemoryMappedFile mapping (file, juce::MemoryMappedFile::readWrite);
    ASSERT_NE (mapping.getData(), nullptr);
    auto& header = *block::header (mapping.getData());
    ASSERT_TRUE (AudioHandOff::initialise (header));

    {
        SandboxWorker worker ({});
        AudioHandOff handOff;
        juce::AudioBuffer<float> buffer (2, 1024);

        /** Offers a chunk and waits for the worker's answer. */
        const auto exchange = [&] (int samples)
        {
            buffer.setSize (2, samples, false, false, true);
            for (int i = 0; i < samples; ++i)
                buffer.setSample (0, i, 0.25f);
            const bool posted = handOff.post (header, signal, buffer);
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;
            while (! handOff.isAnswered (header) && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (1);
            const bool answered = handOff.isAnswered (header);
            handOff.collect (header, buffer, 0, false);
            return posted && answered;
        };

        /** Allocations on the worker's audio loop while it answers three chunks. */
        const auto allocationsOfThreeChunks = [&] (int samples)
        {
            // An empty chunk first, which the loop answers without the plug-in:
            // a loop just started is past its own start-up then.
            EXPECT_TRUE (exchange (0));
            int allocations = 0;
            for (int b = 0; b < 3; ++b)
            {
                bool answered = false;
                {
                    // Only the worker's threads run meanwhile; this one waits.
                    engine_test::OtherThreadAllocations count;
                    answered = exchange (samples);
                    allocations += count.get();
                }
                EXPECT_TRUE (answered) << "chunk " << b;
            }
            EXPECT_NEAR (buffer.getSample (0, 10), 0.25f, 1.0e-6f) << "the plug-in still plays";
            return allocations;
        };

        juce::ValueTree load (msg::load);
        load.setProperty (prop::rate, 48000.0, nullptr)
            .setProperty (prop::block, 256, nullptr)
            .setProperty (prop::shm, file.getFullPathName(), nullptr)
            .setProperty (prop::signal, signalNameFor (token).substring (1), nullptr)
            .setProperty (prop::outputs, 2, nullptr);
        if (auto xml = engine_test::describe (testing_support::testPluginBundle().getFullPathName()).createXml())
            load.appendChild (juce::ValueTree::fromXml (*xml), nullptr);

        struct Request
        {
            const char* what;
            juce::ValueTree request;
            int block;   ///< the chunk size after it
        };
        const Request requests[] = {
            { "the load", load, 256 },
            { "a larger block", juce::ValueTree (msg::prepare).setProperty (prop::rate, 48000.0, nullptr)
                                                              .setProperty (prop::block, 1024, nullptr), 1024 },
            { "the sidechain on", juce::ValueTree (msg::sidechain).setProperty (prop::value, 2, nullptr), 1024 },
        };
        for (const auto& r : requests)
        {
            SCOPED_TRACE (r.what);
            const auto reply = worker.handle (r.request);
            ASSERT_TRUE ((bool) reply[prop::ok]) << reply[prop::error].toString();
            EXPECT_EQ (allocationsOfThreeChunks (r.block), 0);
        }
    }

    signal.close();
    file.deleteFile();
}
