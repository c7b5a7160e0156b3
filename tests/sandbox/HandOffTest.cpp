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

TEST_F (HandOff, TheCallbacksDeadlineEndsEveryWaitAndAWaitItCutShortIsNeverLate)
{
    // Each step: a block against the callback's deadline (ms from now; each
    // chunk's own wait half its length), the worker late or not, whether it
    // has caught up first, and what the counts (offered, late, asked, cut) rose by.
    struct Step { const char* what; int samples; double untilMs; int lateByMs; bool caughtUp; ChunkCounts rise; bool heard; };
    const Step steps[] = {
        { "three chunks against a spent deadline: the first is cut short, and the worker, still on it, is "
          "offered nothing more: dry for want of time, all three", 10000, 0.0, 30, true, { 0, 0, 3, 3 }, false },
        { "a full wait of its own, answered too late: late", 64, 1000.0, 30, true, { 1, 1, 1, 0 }, false },
        { "behind on a late chunk: asked, and neither late nor cut", 64, 1000.0, 0, false, { 0, 0, 1, 0 }, false },
        { "in time, though its wait was cut short: heard, and counted in time", 10000, 1000.0, 0, true, { 3, 0, 3, 0 }, true },
    };
    startWorker();
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.caughtUp)
        {
            ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return header->ack.load() == header->seq.load(); }, 2000));
        }
        lateByMs = step.lateByMs;
        auto buffer = ramp (1, step.samples);
        const auto input = buffer;
        const auto before = handOff.getChunkCounts();
        const auto now = platform::clockTicks();
        // The in-time block is cut short by a deadline before its own 42 ms
        // waits end, but well after a prompt worker's answers.
        const auto own = step.heard ? platform::clockTicksPerSecond() * 10 : 0;
        handOff.processBefore (*header, hostSignal, buffer, 48000.0,
                               now + (std::int64_t) (step.untilMs / 1000.0 * (double) platform::clockTicksPerSecond()), own);
        const auto after = handOff.getChunkCounts();
        EXPECT_EQ (after.asked - before.asked, step.rise.asked);
        EXPECT_EQ (after.offered - before.offered, step.rise.offered);
        EXPECT_EQ (after.late - before.late, step.rise.late);
        EXPECT_EQ (after.cut - before.cut, step.rise.cut);
        EXPECT_EQ (buffer.getSample (0, step.samples - 1), input.getSample (0, step.samples - 1) * (step.heard ? 2.0f : 1.0f));
    }
}

TEST (LateWatch, MostChunksLateOverASecondDecidesAndNothingShorterOrSparserDoes)
{
    // Looks at the counts (offered, late) at a time in ms, and the verdict then.
    struct Look { std::uint32_t at, offered, late; bool tooLate; };
    struct Case { const char* what; std::vector<Look> looks; };
    const Case cases[] = {
        { "late on every chunk from its start: told once half a second has been watched",
          { { 0, 0, 0, false }, { 330, 124, 124, false }, { 660, 248, 248, true }, { 990, 371, 371, true },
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
        { "looked at often: nothing before half a second",
          { { 0, 0, 0, false }, { 10, 4, 4, false }, { 20, 8, 8, false }, { 490, 184, 184, false }, { 500, 188, 188, true } } },
        { "counters and clock wrap", { { 0xfffffe00u, 0xffffff00u, 0xffffff00u, false }, { 0xfffffe00u + 1000, 0x00000100u, 0x00000100u, true } } },
        { "late read ahead of offered counts no more than offered", { { 0, 0, 0, false }, { 1000, 8, 9, true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LateWatch watch;
        for (const auto& look : c.looks)
        {
            const auto verdict = watch.judge ({ look.offered, look.late }, look.at);
            EXPECT_EQ (verdict.missesMost, look.tooLate) << "at " << look.at;
            EXPECT_FALSE (verdict.cutOften) << "at " << look.at;
        }
    }

    // Restarting forgets every look: the next verdict needs half a second of its own.
    LateWatch watch;
    EXPECT_FALSE (watch.judge ({ 0, 0 }, 0).missesMost);
    watch.restart();
    EXPECT_FALSE (watch.judge ({ 375, 375 }, 1000).missesMost);
    EXPECT_FALSE (watch.judge ({ 480, 480 }, 1300).missesMost);
    EXPECT_TRUE (watch.judge ({ 600, 600 }, 1600).missesMost);
}

TEST (LateWatch, APluginLateOnEveryChunkIsToldWithinASecondOfItsFirstLateChunk)
{
    // 375 chunks a second (128 frames at 48 kHz), late on every one from
    // `lateFromMs` on; looked at every `everyMs`, the first look at
    // `firstLookMs`. Told within a second of the first late chunk, never before.
    struct Case { std::uint32_t lateFromMs, everyMs, firstLookMs; };
    std::vector<Case> cases;
    for (const std::uint32_t every : { 100u, 250u, 330u, 333u })
        for (const std::uint32_t phase : { 0u, 1u, every / 2, every - 1 })
        {
            cases.push_back ({ 0, every, phase });              // late from its first block
            cases.push_back ({ 5000 + phase, every, 0 });       // after five healthy seconds
        }

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("late from " + juce::String (c.lateFromMs) + " ms, looked at every " + juce::String (c.everyMs)
                      + " ms from " + juce::String (c.firstLookMs));
        auto countsAt = [&] (std::uint32_t ms)
        {
            const auto chunks = (std::uint32_t) ((std::uint64_t) ms * 375 / 1000);
            const auto fromChunk = (std::uint32_t) ((std::uint64_t) c.lateFromMs * 375 / 1000);
            return ChunkCounts { chunks, chunks > fromChunk ? chunks - fromChunk : 0u, chunks, 0u };
        };
        LateWatch watch;
        std::uint32_t toldAt = 0;
        for (std::uint32_t at = c.firstLookMs; at < c.lateFromMs + 3000 && toldAt == 0; at += c.everyMs)
            if (watch.judge (countsAt (at), at).missesMost)
                toldAt = at;
        ASSERT_GT (toldAt, c.lateFromMs);
        EXPECT_LE (toldAt - c.lateFromMs, 1000u);
    }
}

TEST (LateWatch, DryForWantOfTimeIsToldApartFromLateAndNeverHeldAgainstThePlugin)
{
    // Looks at the counts (offered, late, asked, cut) at a time in ms, and the verdict then.
    struct Look { std::uint32_t at; ChunkCounts counts; bool tooLate, cutOften; };
    struct Case { const char* what; std::vector<Look> looks; };
    const Case cases[] = {
        { "cut short on every other chunk, answering in time on the rest: dry for want of time, not late",
          { { 0, { 0, 0, 0, 0 }, false, false }, { 500, { 94, 0, 188, 94 }, false, true }, { 1000, { 188, 0, 375, 188 }, false, true } } },
        { "cut on every chunk: nothing to judge it late on",
          { { 0, { 0, 0, 0, 0 }, false, false }, { 1000, { 0, 0, 375, 375 }, false, true } } },
        { "late on most of its own waits and cut now and then: late",
          { { 0, { 0, 0, 0, 0 }, false, false }, { 1000, { 300, 250, 375, 20 }, true, false } } },
        { "one in ten cut is not told; more is",
          { { 0, { 0, 0, 0, 0 }, false, false }, { 1000, { 337, 0, 375, 37 }, false, false }, { 2000, { 674, 0, 750, 74 }, false, false },
            { 3000, { 1010, 0, 1125, 114 }, false, true } } },
        { "too few chunks decide nothing", { { 0, { 0, 0, 0, 0 }, false, false }, { 1000, { 0, 0, 7, 7 }, false, false } } },
        { "cut read ahead of asked counts no more than asked", { { 0, { 0, 0, 0, 0 }, false, false }, { 1000, { 0, 0, 8, 9 }, false, true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LateWatch watch;
        for (const auto& look : c.looks)
        {
            const auto verdict = watch.judge (look.counts, look.at);
            EXPECT_EQ (verdict.missesMost, look.tooLate) << "at " << look.at;
            EXPECT_EQ (verdict.cutOften, look.cutOften) << "at " << look.at;
        }
    }
}

TEST (LateWatch, OfPluginsLateTogetherOnlyOnesTooSlowForTheirWaitAreToldWhileTheyRemain)
{
    // Own work as shares of the block, the wait allowing half of it.
    struct Case { const char* what; std::vector<float> shares; std::vector<bool> told; };
    const Case cases[] = {
        { "one too slow alone", { 0.55f }, { true } },
        { "late beside slower ones: spared until they are gone", { 0.45f, 0.55f, 0.7f }, { false, true, true } },
        { "none too slow: the machine is, and all are told", { 0.3f, 0.45f }, { true, true } },
        { "exactly the wait is not over it", { 0.5f, 0.2f }, { true, true } },
        { "nobody late", {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (LateWatch::toldOfLateness (c.shares, 0.5f), c.told);
    }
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
