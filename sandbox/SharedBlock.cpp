#include "sandbox/SharedBlock.h"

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
    if (previous != 0 && header.ack.load (std::memory_order_acquire) != previous)
    {
        miss();
        return false;
    }

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::copy (block::channel (&header, c), buffer.getReadPointer (c, offset), n);

    // Replies counted for earlier chunks would wake the wait for this one at once.
    while (sem_trywait (&header.replied) == 0) {}

    header.numSamples.store (n, std::memory_order_relaxed);
    header.numChannels.store (channels, std::memory_order_relaxed);
    const int seq = previous + 1;
    sentSeq.store (seq, std::memory_order_relaxed);
    header.seq.store (seq, std::memory_order_release);
    offeredChunks.store (offeredChunks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    signal.post();
    return true;
}

void AudioHandOff::collectChunk (BlockHeader& header, juce::AudioBuffer<float>& buffer, int offset, int n,
                                 int channels, std::int64_t deadline) noexcept
{
    const int seq = sentSeq.load (std::memory_order_relaxed);

    for (;;)
    {
        if (header.ack.load (std::memory_order_acquire) == seq)
        {
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::copy (buffer.getWritePointer (c, offset), block::channel (&header, c), n);
            misses.store (0, std::memory_order_relaxed);
            return;
        }

        const auto now = platform::clockTicks();
        if (now >= deadline)
        {
            miss();
            lateChunks.store (lateChunks.load (std::memory_order_relaxed) + 1, std::memory_order_release);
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

void AudioHandOff::collect (BlockHeader& header, juce::AudioBuffer<float>& buffer, std::int64_t deadlineTicks) noexcept
{
    const int n = juce::jmin (block::maxSamples, buffer.getNumSamples());
    collectChunk (header, buffer, 0, n, juce::jmin (buffer.getNumChannels(), block::maxChannels), deadlineTicks);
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

        collectChunk (header, buffer, offset, n, channels, deadlineFor (platform::clockTicks(), n));
    }
}

void AudioHandOff::process (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer, double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto ticksPerSecond = (double) platform::clockTicksPerSecond();
    processChunks (header, signal, buffer, [&] (std::int64_t posted, int n)
    {
        const double seconds = juce::jmax (0.5 * n / rate, 0.0005);
        return posted + (std::int64_t) (seconds * ticksPerSecond);
    });
}

void AudioHandOff::processBefore (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer,
                                  std::int64_t deadlineTicks) noexcept
{
    processChunks (header, signal, buffer, [deadlineTicks] (std::int64_t, int) { return deadlineTicks; });
}
} // namespace cindral::sandbox
