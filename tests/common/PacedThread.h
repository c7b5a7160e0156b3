#pragma once

#include "platform/Clock.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <ctime>
#include <functional>

namespace testing_support
{
/** Calls `each` `count` times, once per period on a fixed schedule, as a
    device calls its audio callback, with how late it woke each time
    (platform::clockTicks). Start it with platform::startAudioThread for a
    thread of the audio's kind; it ends by itself after the last call. */
class PacedThread : public juce::Thread
{
public:
    PacedThread (double periodSeconds, int count, std::function<void (std::int64_t lateTicks)> each)
        : juce::Thread ("paced"),
          period ((std::int64_t) (periodSeconds * (double) platform::clockTicksPerSecond())),
          calls (count),
          body (std::move (each))
    {
    }

    void run() override
    {
        auto next = platform::clockTicks() + period;
        for (int b = 0; b < calls && ! threadShouldExit(); ++b, next += period)
        {
            // Clock ticks are CLOCK_MONOTONIC nanoseconds.
            const timespec at { (time_t) (next / 1000000000), (long) (next % 1000000000) };
            while (::clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
            body (platform::clockTicks() - next);
        }
    }

private:
    const std::int64_t period;
    const int calls;
    std::function<void (std::int64_t)> body;
};
} // namespace testing_support
