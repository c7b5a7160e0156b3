#pragma once

#include <cstdint>

namespace platform
{
/** Ticks of a monotonic clock that never jumps with the wall clock; cheap
    enough to read twice per plug-in per audio block. */
std::int64_t clockTicks() noexcept;

/** How many clockTicks() make one second. */
std::int64_t clockTicksPerSecond() noexcept;

/** Converts a tick difference to seconds. */
inline double ticksToSeconds (std::int64_t ticks) noexcept
{
    return (double) ticks / (double) clockTicksPerSecond();
}
} // namespace platform
