#include "sandbox/SharedBlock.h"

#include "platform/Clock.h"

#include <sched.h>

namespace cindral::sandbox
{
void AudioHandOff::miss() noexcept
{
    totalMisses.fetch_add (1, std::memory_order_relaxed);
    if (misses.fetch_add (1, std::memory_order_relaxed) >= missesBeforeStall - 1)
        stalled.store (true);
}

void AudioHandOff::process (BlockHeader& header, IpcSignal& signal, juce::AudioBuffer<float>& buffer, double sampleRate) noexcept
{
    const int total = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), block::maxChannels);
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto ticksPerSecond = (double) platform::clockTicksPerSecond();

    for (int offset = 0; offset < total && ! stalled.load (std::memory_order_relaxed); offset += block::maxSamples)
    {
        const int n = juce::jmin (block::maxSamples, total - offset);

        // A worker that missed the last chunk may still be reading or writing its
        // areas: writing the next chunk there would hand it torn audio, so this one
        // passes dry until the worker has caught up.
        const int previous = sentSeq.load (std::memory_order_relaxed);
        if (previous != 0 && header.ack.load (std::memory_order_acquire) != previous)
        {
            miss();
            continue;
        }

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::copy (block::channel (&header, c), buffer.getReadPointer (c, offset), n);

        header.numSamples.store (n, std::memory_order_relaxed);
        header.numChannels.store (channels, std::memory_order_relaxed);
        const int seq = previous + 1;
        sentSeq.store (seq, std::memory_order_relaxed);
        header.seq.store (seq, std::memory_order_release);
        signal.post();

        const double seconds = juce::jmax (0.5 * n / rate, 0.0005);
        const auto deadline = platform::clockTicks() + (std::int64_t) (seconds * ticksPerSecond);

        for (;;)
        {
            if (header.ack.load (std::memory_order_acquire) == seq)
            {
                for (int c = 0; c < channels; ++c)
                    juce::FloatVectorOperations::copy (buffer.getWritePointer (c, offset), block::channel (&header, c), n);
                misses.store (0, std::memory_order_relaxed);
                break;
            }

            if (platform::clockTicks() >= deadline)
            {
                miss();
                break;
            }

            sched_yield();
        }
    }
}
} // namespace cindral::sandbox
