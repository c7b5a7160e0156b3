/*
 * Folds monotonic time into one nanosecond count and gives its matching rate.
 */
#include "platform/Clock.h"

#include <time.h>

namespace platform
{
std::int64_t clockTicks() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    // Seconds widen before multiplying: 3 s and 5 ns give 3000000005.
    return (std::int64_t) t.tv_sec * 1000000000 + (std::int64_t) t.tv_nsec;
}

std::int64_t clockTicksPerSecond() noexcept
{
    return 1000000000;
}
} // namespace platform
