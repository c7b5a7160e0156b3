#include "recording/RecordMeters.h"

#include <cstdint>
#include <cstring>

namespace cindral
{
namespace
{
/** The largest absolute sample, NaNs passed over. On the bit patterns: a
    float without its sign bit orders like an integer, and integer compares
    vectorise where float ones (for NaN's sake) do not: 130 sources per
    sub-block stay a small share of the audio thread's time. */
float peakOf (const float* samples, int frames) noexcept
{
    std::int32_t largest = 0;
    for (int k = 0; k < frames; ++k)
    {
        std::int32_t bits;
        std::memcpy (&bits, samples + k, sizeof bits);
        bits &= 0x7fffffff;
        bits = bits > 0x7f800000 ? 0 : bits;  // above infinity: a NaN
        largest = bits > largest ? bits : largest;
    }
    float peak;
    std::memcpy (&peak, &largest, sizeof peak);
    return peak;
}
} // namespace

RecordMeters::RecordMeters() noexcept
{
    for (auto& peak : peaks)
        peak.store (0.0f, std::memory_order_relaxed);
    for (auto& clip : clips)
        clip.store (0, std::memory_order_relaxed);
}

void RecordMeters::measure (const float* const* sources, int frames) noexcept
{
    blockCount.fetch_add (1, std::memory_order_relaxed);
    if (sources == nullptr || frames <= 0)
        return;

    for (int slot = 0; slot < slots; ++slot)
    {
        const float* samples = sources[slot];
        if (samples == nullptr)
            continue;

        const float peak = peakOf (samples, frames);

        // Raised only: the view's exchange with 0 may land between the load
        // and the store, and then the louder of the two survives.
        auto& stored = peaks[(std::size_t) slot];
        float seen = stored.load (std::memory_order_relaxed);
        while (peak > seen && ! stored.compare_exchange_weak (seen, peak, std::memory_order_relaxed))
        {
        }
        if (peak >= clipLevel)
            clips[(std::size_t) slot].store (1, std::memory_order_relaxed);
    }
}

float RecordMeters::takePeak (int slot) noexcept
{
    return valid (slot) ? peaks[(std::size_t) slot].exchange (0.0f, std::memory_order_relaxed) : 0.0f;
}

bool RecordMeters::clipped (int slot) const noexcept
{
    return valid (slot) && clips[(std::size_t) slot].load (std::memory_order_relaxed) != 0;
}

void RecordMeters::clearClip (int slot) noexcept
{
    if (valid (slot))
        clips[(std::size_t) slot].store (0, std::memory_order_relaxed);
}
} // namespace cindral
