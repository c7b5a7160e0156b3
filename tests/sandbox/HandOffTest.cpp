// The audio hand-off in one process: the host side on this thread, a
// worker loop on another, over a real mapped file and a named semaphore.

#include "sandbox/AnswerWatch.h"
#include "sandbox/LateWatch.h"
#include "sandbox/SandboxLoader.h"
#include "sandbox/SharedBlock.h"
#include "platform/Clock.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace cindral::sandbox;

namespace
{
class HandOff : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto token = makeAudioPathToken();
        file = sharedBlockFileFor (token);
        ASSERT_TRUE (file.replaceWithData (juce::HeapBlock<char> ((size_t) block::totalBytes, true).get(), (size_t) block::totalBytes));
        mapping = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readWrite);
        ASSERT_NE (mapping->getData(), nullptr);
        header = block::header (mapping->getData());
        ASSERT_TRUE (hostSignal.create (signalNameFor (token)));
        ASSERT_TRUE (workerSignal.open (signalNameFor (token)));
    }

    void TearDown() override
    {
        stopWorker();
        mapping.reset();
        file.deleteFile();
    }

    /** A worker loop that doubles every sample it serves, while serving is on. */
    void startWorker()
    {
        worker = std::thread ([this]
        {
            ChunkServer server;
            while (workerSignal.wait() == IpcSignal::WaitResult::signalled)
            {
                if (lateByMs > 0)
                    juce::Thread::sleep (lateByMs.exchange (0));
                if (! serving && header->quit.load() == 0)
                    continue;
                const auto outcome = server.serve (*header, [&] (int channels, int samples)
                {
                    chunkSizes.push_back (samples);
                    chunkChannels.push_back (channels);
                    for (int c = 0; c < channels; ++c)
                        juce::FloatVectorOperations::multiply (block::channel (header, c), 2.0f, samples);
                });
                if (outcome == ChunkServer::Outcome::quit)
                    break;
            }
        });
    }

    void stopWorker()
    {
        if (! worker.joinable())
            return;
        header->quit.store (1);
        hostSignal.post();
        worker.join();
    }

    static juce::AudioBuffer<float> ramp (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, (float) (c * 100000 + i));
        return buffer;
    }

    juce::File file;
    std::unique_ptr<juce::MemoryMappedFile> mapping;
    BlockHeader* header = nullptr;
    IpcSignal hostSignal, workerSignal;
    AudioHandOff handOff;
    std::thread worker;
    std::atomic<bool> serving { true };
    std::atomic<int> lateByMs { 0 };
    std::vector<int> chunkSizes, chunkChannels;
};
} // namespace

TEST_F (HandOff, LongBlocksGoInChunksAndOnlySixteenChannelsAreSent)
{
    startWorker();
    auto buffer = ramp (20, 10000);
    const auto input = buffer;

    handOff.process (*header, hostSignal, buffer, 48000.0);
    stopWorker();

    EXPECT_EQ (chunkSizes, (std::vector<int> { 4096, 4096, 1808 }));
    EXPECT_EQ (chunkChannels, (std::vector<int> { 16, 16, 16 }));
    EXPECT_EQ (handOff.getSentSeq(), 3);
    EXPECT_EQ (handOff.getMisses(), 0);
    for (int c = 0; c < 20; ++c)
        for (int i : { 0, 4095, 4096, 9999 })
            EXPECT_EQ (buffer.getSample (c, i), input.getSample (c, i) * (c < 16 ? 2.0f : 1.0f)) << "channel " << c << " sample " << i;
}

TEST_F (HandOff, LateWorkerPassesDryAndItsLateAckNeverCompletesANewerChunk)
{
    startWorker();
    lateByMs = 30;
    auto first = ramp (2, 64);
    const auto input = first;
    handOff.process (*header, hostSignal, first, 48000.0);
    EXPECT_EQ (handOff.getMisses(), 1);
    EXPECT_EQ (first.getSample (1, 10), input.getSample (1, 10)) << "a missed chunk keeps its input";

    // While the late worker still owns the areas, the next chunk is not written there.
    auto second = ramp (2, 64);
    second.applyGain (3.0f);
    handOff.process (*header, hostSignal, second, 48000.0);
    EXPECT_EQ (handOff.getMisses(), 2);
    EXPECT_EQ (header->seq.load(), 1);

    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return header->ack.load() == 1; }, 2000));

    // Read only once the worker has let go of the areas: had the second
    // chunk been written there, the late worker would have doubled it.
    EXPECT_NE (block::channel (header, 1)[10], second.getSample (1, 10) * 2.0f);

    // The worker caught up: the next chunk is sent, and the ack of chunk 1 does not complete it.
    serving = false;
    auto third = ramp (2, 64);
    handOff.process (*header, hostSignal, third, 48000.0);
    EXPECT_EQ (header->seq.load(), 2);
    EXPECT_EQ (handOff.getMisses(), 3);
    EXPECT_EQ (third.getSample (0, 5), input.getSample (0, 5));

    // Two chunks offered and answered late; the one held back while the
    // worker was behind is neither.
    const auto counts = handOff.getChunkCounts();
    EXPECT_EQ (counts.offered, 2u);
    EXPECT_EQ (counts.late, 2u);
}

TEST_F (HandOff, OneDeadlineEndsTheWaitsOfEveryChunk)
{
    // A block of three chunks against a deadline already spent: the first
    // chunk is offered and missed, and the worker, still on it, is offered
    // nothing more; a deadline in time hears every chunk.
    startWorker();
    lateByMs = 30;
    auto spent = ramp (1, 10000);
    const auto input = spent;
    handOff.processBefore (*header, hostSignal, spent, platform::clockTicks());
    EXPECT_EQ (handOff.getTotalMisses(), 3);
    EXPECT_EQ (handOff.getChunkCounts().late, 1u);
    EXPECT_EQ (spent.getSample (0, 9999), input.getSample (0, 9999));
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return header->ack.load() == header->seq.load(); }, 2000));

    auto inTime = ramp (1, 10000);
    handOff.processBefore (*header, hostSignal, inTime, platform::clockTicks() + platform::clockTicksPerSecond());
    EXPECT_EQ (handOff.getTotalMisses(), 3);
    EXPECT_EQ (handOff.getChunkCounts().offered, 4u);
    EXPECT_EQ (inTime.getSample (0, 9999), input.getSample (0, 9999) * 2.0f);
}

TEST (LateWatch, MostChunksLateOverASecondDecidesAndNothingShorterOrSparserDoes)
{
    // Looks at the counts (offered, late) at a time in ms, and the verdict then.
    struct Look { std::uint32_t at, offered, late; bool tooLate; };
    struct Case { const char* what; std::vector<Look> looks; };
    const Case cases[] = {
        { "late on every chunk: told once a second has been watched",
          { { 0, 0, 0, false }, { 330, 124, 124, false }, { 660, 248, 248, false }, { 990, 371, 371, false },
            { 1320, 495, 495, true } } },
        { "late now and then, as a machine's wake-ups make it",
          { { 0, 0, 0, false }, { 500, 188, 12, false }, { 1000, 375, 30, false }, { 1500, 563, 40, false } } },
        { "exactly half is not most", { { 0, 100, 40, false }, { 1000, 200, 90, false }, { 2000, 300, 141, true } } },
        { "a hiccup: behind for 450 ms offers nothing, so one late chunk",
          { { 0, 0, 0, false }, { 330, 124, 1, false }, { 660, 140, 2, false }, { 1000, 250, 3, false },
            { 1330, 374, 3, false } } },
        { "too few chunks in the window decide nothing",
          { { 0, 10, 0, false }, { 1000, 17, 7, false }, { 2000, 25, 15, true } } },
        { "the window is the last second, not all time",
          { { 0, 0, 0, false }, { 1000, 375, 375, true }, { 2000, 750, 380, false } } },
        { "looked at often: a second still spans many looks",
          { { 0, 0, 0, false }, { 10, 4, 4, false }, { 20, 8, 8, false }, { 990, 371, 371, false }, { 1000, 375, 375, true } } },
        { "counters and clock wrap", { { 0xfffffe00u, 0xffffff00u, 0xffffff00u, false }, { 0xfffffe00u + 1000, 0x00000100u, 0x00000100u, true } } },
        { "late read ahead of offered counts no more than offered", { { 0, 0, 0, false }, { 1000, 8, 9, true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LateWatch watch;
        for (const auto& look : c.looks)
            EXPECT_EQ (watch.judge ({ look.offered, look.late }, look.at), look.tooLate) << "at " << look.at;
    }

    // Restarting forgets every look: the next verdict needs a second of its own.
    LateWatch watch;
    EXPECT_FALSE (watch.judge ({ 0, 0 }, 0));
    watch.restart();
    EXPECT_FALSE (watch.judge ({ 375, 375 }, 1000));
    EXPECT_FALSE (watch.judge ({ 600, 600 }, 1600));
    EXPECT_TRUE (watch.judge ({ 750, 750 }, 2000));
}

TEST_F (HandOff, MissesAreCountedButNeverEndTheHandOffAndAServedChunkResumesIt)
{
    startWorker();
    auto blockOf = [this] (bool serve)
    {
        serving = serve;
        auto buffer = ramp (1, 4096);
        const auto input = buffer;
        handOff.process (*header, hostSignal, buffer, 48000.0);
        // Let a late worker catch up so that every chunk is offered.
        testing_support::pumpMessagesUntil ([&] { return header->ack.load() == header->seq.load() || ! serve; }, 500);
        if (! serve)
            header->ack.store (header->seq.load());
        return buffer.getSample (0, 100) != input.getSample (0, 100);
    };

    // Far more misses in a row than any hiccup makes: whether the worker has
    // stopped is not the audio thread's to judge.
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE (blockOf (false));
    EXPECT_EQ (handOff.getMisses(), 30);
    EXPECT_EQ (handOff.getTotalMisses(), 30);

    const int sent = handOff.getSentSeq();
    EXPECT_TRUE (blockOf (true)) << "the worker's answers come back by themselves";
    EXPECT_EQ (handOff.getSentSeq(), sent + 1);
    EXPECT_EQ (handOff.getMisses(), 0);
    EXPECT_EQ (handOff.getTotalMisses(), 30) << "the misses stay counted";
}

TEST (AnswerWatch, AWorkerHasStoppedOnlyWhenItOwesAnAnswerAndGivesNoneForTheGrace)
{
    // Looks at (seq, ack) at a time in ms, and what the watch says then.
    struct Look { std::int32_t seq, ack; std::uint32_t at; bool stopped; };
    struct Case { const char* what; std::vector<Look> looks; };
    constexpr auto grace = AnswerWatch::graceMs;
    const Case cases[] = {
        { "idle: nothing owed, however long", { { 5, 5, 0, false }, { 5, 5, 10 * grace, false } } },
        { "owes one and never answers", { { 6, 5, 0, false }, { 6, 5, grace - 1, false }, { 6, 5, grace, true } } },
        { "late, answering now and then", { { 6, 5, 0, false }, { 9, 8, grace - 1, false }, { 12, 11, 2 * grace - 2, false },
                                            { 12, 11, 3 * grace - 2, true } } },
        { "held up 60 ms, then caught up", { { 6, 5, 0, false }, { 6, 5, 60, false }, { 6, 6, 70, false }, { 7, 6, grace + 60, false } } },
        { "a new debt starts its own grace", { { 6, 6, 0, false }, { 7, 6, 10 * grace, false }, { 7, 6, 11 * grace - 1, false },
                                               { 7, 6, 11 * grace, true } } },
        { "the millisecond counter wraps", { { 6, 5, 0xffffff00u, false }, { 6, 5, 0xffffff00u + grace, true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AnswerWatch watch;
        for (const auto& look : c.looks)
            EXPECT_EQ (watch.hasStopped (look.seq, look.ack, look.at), look.stopped) << "at " << look.at;
    }
}

TEST_F (HandOff, WorkerIgnoresStalePostsClampsCountsAndEndsOnQuit)
{
    ChunkServer server;
    int calls = 0, seenChannels = -1, seenSamples = -1;
    auto process = [&] (int channels, int samples) { ++calls; seenChannels = channels; seenSamples = samples; };

    EXPECT_EQ (server.serve (*header, process), ChunkServer::Outcome::stale) << "seq 0 is no chunk";

    header->numSamples = 5000;
    header->numChannels = 20;
    header->seq = 1;
    EXPECT_EQ (server.serve (*header, process), ChunkServer::Outcome::served);
    EXPECT_EQ (seenSamples, 4096);
    EXPECT_EQ (seenChannels, 16);
    EXPECT_EQ (header->ack.load(), 1);

    EXPECT_EQ (server.serve (*header, process), ChunkServer::Outcome::stale);
    EXPECT_EQ (calls, 1);

    header->numSamples = -3;
    header->seq = 2;
    EXPECT_EQ (server.serve (*header, process), ChunkServer::Outcome::served);
    EXPECT_EQ (seenSamples, 0);

    header->quit = 1;
    header->seq = 3;
    EXPECT_EQ (server.serve (*header, process), ChunkServer::Outcome::quit);
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (header->ack.load(), 2);
}
