#include "recording/RecordMeters.h"

#include <cmath>

namespace cindral
{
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

        float peak = 0.0f;
        for (int k = 0; k < frames; ++k)
            peak = std::fmax (peak, std::fabs (samples[k]));  // a NaN sample is passed over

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
