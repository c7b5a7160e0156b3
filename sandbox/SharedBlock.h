#pragma once

#include "sandbox/IpcSignal.h"
#include "sandbox/LateWatch.h"

#include <cstddef>

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <semaphore.h>

namespace cindral::sandbox
{
/** The shared audio block: a 64-byte header and 16 channel areas of 4096
    float samples, mapped by host and worker. Header fields are 32-bit
    atomics, since the two sides share no lock.

    The host writes the chunk's audio and counts, then `seq`, then posts the
    semaphore; the worker processes the areas in place and stores `seq` into
    `ack` after the audio. */
struct BlockHeader
{
    std::atomic<std::int32_t> seq;          ///< host: chunk now offered, counting from 1
    std::atomic<std::int32_t> ack;          ///< worker: the last chunk it finished
    std::atomic<std::int32_t> quit;         ///< 1 ends the worker's audio loop
    std::atomic<std::int32_t> numSamples;   ///< host: 1..4096
    std::atomic<std::int32_t> numChannels;  ///< host: 0..16
    std::atomic<std::int32_t> editorShown;  ///< worker: 1 while the plug-in's editor is on screen
    /** Worker: posted after each `ack`, so a host with time to spare can sleep
        until the answer instead of spinning. Process-shared; the block is
        zero-filled, which is this semaphore at 0, and the host initialises it. */
    sem_t replied;
    /** Worker: the plug-in's latency in samples, stored whenever the plug-in
        reports a new one (also on its own, after its first blocks or a change
        of its look-ahead), so the host can follow it without asking. */
    std::atomic<std::int32_t> latency;
    /** Worker: microseconds its plug-in has spent processing chunks, added to
        before each `ack` and wrapping around. The host charges a sandboxed
        plug-in with this, not with its own wall time around the hand-off,
        which a busy machine's late wake-ups would swell. */
    std::atomic<std::uint32_t> busyMicros;
};

static_assert (std::atomic<std::int32_t>::is_always_lock_free, "header fields are shared between processes");
static_assert (sizeof (BlockHeader) == 64, "the header is 64 bytes");
static_assert (offsetof (BlockHeader, replied) % alignof (sem_t) == 0);
static_assert (offsetof (BlockHeader, latency) == 56);
static_assert (std::atomic<std::uint32_t>::is_always_lock_free);

namespace block
{
    inline constexpr int maxSamples = 4096;
    inline constexpr int maxChannels = 16;
    inline constexpr int headerBytes = 64;
    inline constexpr int channelBytes = maxSamples * (int) sizeof (float);
    inline constexpr int totalBytes = headerBytes + maxChannels * channelBytes;
    static_assert (totalBytes == 262208);

    inline BlockHeader* header (void* base) noexcept { return static_cast<BlockHeader*> (base); }

    inline float* channel (BlockHeader* h, int c) noexcept
    {
        return reinterpret_cast<float*> (reinterpret_cast<char*> (h) + headerBytes + c * channelBytes);
    }
}

/** The host's side of the audio hand-off, one per sandboxed plug-in. Runs on
    the audio thread: no locks, no allocation, a bounded spin per chunk. */
class AudioHandOff
{
public:
    /** Hands the buffer to the worker chunk by chunk. A chunk the worker does
        not acknowledge within half its duration (at least 0.5 ms) keeps its
        input and counts as missed; however many are missed, the next chunk
        is offered again once the worker has caught up. Whether a worker has
        stopped is judged elsewhere, from its answers (AnswerWatch). Channels
        above the 16th are never sent. For a block on its own; within an
        audio callback, processBefore. */
    void process (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;

    /** As process, within an audio callback: each chunk is waited for
        ownTicks from its hand-off (when 0 or less, half its duration, at
        least 0.5 ms), but never past untilTicks (platform::clockTicks), the
        callback's one deadline for all its waits. A chunk whose wait that
        deadline cut short and that is not answered by then is counted as
        cut, not late: the time went to others. */
    void processBefore (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer, double sampleRate,
                        std::int64_t untilTicks, std::int64_t ownTicks) noexcept;

    /** Offers one chunk (at most block::maxSamples samples) and returns at
        once. False when nothing was offered: the worker has not finished the
        previous chunk, which counts as a miss, and the buffer keeps its input. */
    bool post (BlockHeader& header, IpcSignal& signal, const juce::AudioBuffer<float>& buffer) noexcept;

    /** Takes the posted chunk's answer back into the buffer, waiting at most
        until deadlineTicks (platform::clockTicks): asleep on the header's
        reply semaphore while more than a wake-up's time is left, spinning
        with yields for the rest. No answer by then is a miss and the buffer
        keeps its input; `cutShort` says the deadline came before the chunk's
        own wait would have ended, so such a miss is counted as cut, not late. */
    void collect (BlockHeader& header, juce::AudioBuffer<float>& buffer, std::int64_t deadlineTicks, bool cutShort) noexcept;

    /** A chunk not offered because the callback has too little time left for
        it: a miss, counted as cut. */
    void passForWantOfTime() noexcept
    {
        bump (askedChunks);
        miss();
        bump (cutChunks);
        lastCut = true;
    }

    /** The worker has answered the chunk last posted: collect would not wait. */
    bool isAnswered (const BlockHeader& header) const noexcept
    {
        return header.ack.load (std::memory_order_acquire) == sentSeq.load (std::memory_order_relaxed);
    }

    /** Sleeps on the reply semaphore until the posted chunk is answered or
        until untilTicks; shorter waits only yield. Takes nothing back. */
    void awaitAnswer (BlockHeader& header, std::int64_t untilTicks) noexcept;

    /** Chunks missed in a row, up to now. */
    int getMisses() const noexcept { return misses.load (std::memory_order_relaxed); }
    int getSentSeq() const noexcept { return sentSeq.load (std::memory_order_relaxed); }
    /** Audio thread: the samples of every chunk posted up to and including
        the one numbered `ack`, a running total that wraps around. Only the
        chunk last posted can still be unanswered. */
    std::uint32_t samplesAnsweredThrough (int ack) const noexcept
    {
        return ack == sentSeq.load (std::memory_order_relaxed) ? postedSamples : postedSamples - lastPostedSamples;
    }
    /** Every chunk missed since this hand-off began, in a row or not. */
    int getTotalMisses() const noexcept { return totalMisses.load (std::memory_order_relaxed); }
    void resetMisses() noexcept { misses.store (0, std::memory_order_relaxed); }

    /** What this hand-off counted since it began (ChunkCounts): a chunk
        not offered because the worker was still behind is asked of it, and
        cut when the chunk it was behind on had been cut short. Any thread. */
    ChunkCounts getChunkCounts() const noexcept
    {
        ChunkCounts counts;
        counts.late = lateChunks.load (std::memory_order_acquire);
        counts.offered = offeredChunks.load (std::memory_order_relaxed);
        counts.cut = cutChunks.load (std::memory_order_acquire);
        counts.asked = askedChunks.load (std::memory_order_relaxed);
        return counts;
    }

    /** Below this much time left, a wait spins instead of sleeping. */
    static constexpr std::int64_t sleepFloorNanoseconds = 100000;

    /** Makes the header's reply semaphore, once, before the worker is told of the block. */
    static bool initialise (BlockHeader& header) noexcept;

private:
    void miss() noexcept;
    static void bump (std::atomic<std::uint32_t>& count) noexcept;
    bool postChunk (BlockHeader& header, IpcSignal& signal, const juce::AudioBuffer<float>& buffer, int offset, int n, int channels) noexcept;
    void collectChunk (BlockHeader& header, juce::AudioBuffer<float>& buffer, int offset, int n, int channels,
                       std::int64_t deadline, bool cutShort) noexcept;
    /** Chunk by chunk, each waited for until the deadline given for it
        (deadlineFor (posted ticks, n, cutShort&) in platform::clockTicks). */
    template <typename Deadline>
    void processChunks (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer, Deadline&& deadlineFor) noexcept;

    // Written on the audio thread only, but read by others (health, tests,
    // benchmarks) and reset by a prepare on the message thread: all atomics.
    std::atomic<int> sentSeq { 0 };
    std::atomic<int> misses { 0 };
    std::atomic<int> totalMisses { 0 };
    // The audio thread's only; each raised by one, the late count after the
    // offered one of its chunk, the cut count after the asked one.
    std::atomic<std::uint32_t> offeredChunks { 0 };
    std::atomic<std::uint32_t> lateChunks { 0 };
    std::atomic<std::uint32_t> askedChunks { 0 };
    std::atomic<std::uint32_t> cutChunks { 0 };
    bool lastCut = false;   // the audio thread's: the last chunk passed dry for want of the callback's time
    std::uint32_t postedSamples = 0;       // the audio thread's: samples of every chunk posted
    std::uint32_t lastPostedSamples = 0;   // the audio thread's: samples of the chunk last posted
};

/** The worker's side: serves the chunk announced after one semaphore post.
    process receives the channel areas, the chunk's channel count and its
    sample count (both clamped) and works in place. */
class ChunkServer
{
public:
    enum class Outcome { served, stale, quit };

    template <typename Process>
    Outcome serve (BlockHeader& header, Process&& process)
    {
        if (header.quit.load() != 0)
            return Outcome::quit;

        const auto seq = header.seq.load (std::memory_order_acquire);
        if (seq == last)
            return Outcome::stale;

        const int samples = juce::jlimit (0, block::maxSamples, (int) header.numSamples.load (std::memory_order_relaxed));
        const int channels = juce::jlimit (0, block::maxChannels, (int) header.numChannels.load (std::memory_order_relaxed));
        process (channels, samples);

        header.ack.store (seq, std::memory_order_release);
        sem_post (&header.replied);
        last = seq;
        return Outcome::served;
    }

private:
    std::int32_t last = 0;
};
} // namespace cindral::sandbox
