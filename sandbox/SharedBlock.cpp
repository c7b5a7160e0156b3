#include "sandbox/SharedBlock.h"

#include "engine/SandboxHealth.h"
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace cindral::sandbox
{
bool AudioHandOff::initialise (BlockHeader& header) noexcept
{
    return sem_init (&header.replied, 1, 0) == 0;
}

void AudioHandOff::bump (std::atomic<std::uint32_t>& count) noexcept
{
    // Only the audio thread writes; release, so a reader that sees a count
    // sees the one raised before it (ChunkCounts' pairs).
    count.store (count.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

void AudioHandOff::miss() noexcept
{
    totalMisses.fetch_add (1, std::memory_order_relaxed);
    misses.fetch_add (1, std::memory_order_relaxed);
}

bool AudioHandOff::postChunk (BlockHeader& header, IpcSignal& signal, const juce::AudioBuffer<float>& buffer,
                             int offset, int n, int channels) noexcept
{
    // A worker that missed the last chunk may still be reading or writing its
    // areas: writing the next chunk there would hand it torn audio, so this one
    // passes dry until the worker has caught up.
    const int previous = sentSeq.load (std::memory_order_relaxed);
    bump (askedChunks);
    if (previous != 0 && header.ack.load (std::memory_order_acquire) != previous)
    {
        miss();
        // Behind on a chunk the callback had no time for: dry for the same reason.
        if (lastCut)
            bump (cutChunks);
        return false;
    }

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::copy (block::channel (&header, c), buffer.getReadPointer (c, offset), n);

    // Replies counted for earlier chunks would wake the wait for this one at once.
    while (sem_trywait (&header.replied) == 0) {}

    header.numSamples.store (n, std::memory_order_relaxed);
    header.numChannels.store (channels, std::memory_order_relaxed);
    const int seq = previous + 1;
    postedSamples += (std::uint32_t) n;
    lastPostedSamples = (std::uint32_t) n;
    sentSeq.store (seq, std::memory_order_relaxed);
    header.seq.store (seq, std::memory_order_release);
    signal.post();
    return true;
}

void AudioHandOff::collectChunk (BlockHeader& header, juce::AudioBuffer<float>& buffer, int offset, int n,
                                 int channels, std::int64_t deadline, bool cutShort) noexcept
{
    const int seq = sentSeq.load (std::memory_order_relaxed);

    for (;;)
    {
        if (header.ack.load (std::memory_order_acquire) == seq)
        {
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::copy (buffer.getWritePointer (c, offset), block::channel (&header, c), n);
            misses.store (0, std::memory_order_relaxed);
            // In time, so in time for its own wait too, however short this one was.
            bump (offeredChunks);
            lastCut = false;
            return;
        }

        const auto now = platform::clockTicks();
        if (now >= deadline)
        {
            miss();
            lastCut = cutShort;
            if (cutShort)
            {
                bump (cutChunks);
            }
            else
            {
                bump (offeredChunks);
                bump (lateChunks);
            }
            return;
        }

        if (deadline - now > sleepFloorNanoseconds)
        {
            // Clock ticks are CLOCK_MONOTONIC nanoseconds (platform/Clock).
            const timespec until { (time_t) (deadline / 1000000000), (long) (deadline % 1000000000) };
            sem_clockwait (&header.replied, CLOCK_MONOTONIC, &until);
        }
        else
        {
            sched_yield();
        }
    }
}

void AudioHandOff::awaitAnswer (BlockHeader& header, std::int64_t untilTicks) noexcept
{
    if (isAnswered (header))
        return;

    // A sleep shorter than this costs more than it saves.
    constexpr std::int64_t shortestSleep = 20000;
    if (untilTicks - platform::clockTicks() > shortestSleep)
    {
        const timespec until { (time_t) (untilTicks / 1000000000), (long) (untilTicks % 1000000000) };
        sem_clockwait (&header.replied, CLOCK_MONOTONIC, &until);
    }
    else
    {
        sched_yield();
    }
}

bool AudioHandOff::post (BlockHeader& header, IpcSignal& signal, const juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = juce::jmin (block::maxSamples, buffer.getNumSamples());
    return postChunk (header, signal, buffer, 0, n, juce::jmin (buffer.getNumChannels(), block::maxChannels));
}

void AudioHandOff::collect (BlockHeader& header, juce::AudioBuffer<float>& buffer, std::int64_t deadlineTicks,
                            bool cutShort) noexcept
{
    const int n = juce::jmin (block::maxSamples, buffer.getNumSamples());
    collectChunk (header, buffer, 0, n, juce::jmin (buffer.getNumChannels(), block::maxChannels), deadlineTicks, cutShort);
}

template <typename Deadline>
void AudioHandOff::processChunks (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer,
                                  Deadline&& deadlineFor) noexcept
{
    const int total = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), block::maxChannels);

    for (int offset = 0; offset < total; offset += block::maxSamples)
    {
        const int n = juce::jmin (block::maxSamples, total - offset);
        if (! postChunk (header, signal, buffer, offset, n, channels))
            continue;

        bool cutShort = false;
        const auto deadline = deadlineFor (platform::clockTicks(), n, cutShort);
        collectChunk (header, buffer, offset, n, channels, deadline, cutShort);
    }
}

void AudioHandOff::process (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer, double sampleRate) noexcept
{
    processChunks (header, signal, buffer, [sampleRate] (std::int64_t posted, int n, bool&)
    {
        return posted + SandboxWaits::ownWaitFor (n, sampleRate);
    });
}

void AudioHandOff::processBefore (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer,
                                  double sampleRate, std::int64_t untilTicks, std::int64_t ownTicks) noexcept
{
    processChunks (header, signal, buffer, [=] (std::int64_t posted, int n, bool& cutShort)
    {
        return SandboxWaits::waitEnd (posted, n, sampleRate, untilTicks, ownTicks, cutShort);
    });
}
} // namespace cindral::sandbox
