/*
 * Checks that the clock's ticks do not go backwards over 1000 reads and convert to a plausible
 * length for a 20 ms sleep.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (Clock, IsMonotonicAndMeasuresSleeps)
{
    ASSERT_GT (platform::clockTicksPerSecond(), 0);

    const auto start = platform::clockTicks();
    juce::Thread::sleep (20);
    const auto elapsed = platform::ticksToSeconds (platform::clockTicks() - start);

    EXPECT_GE (elapsed, 0.019);
    // Kept wide because a busy machine may wake the thread late.
    EXPECT_LT (elapsed, 2.0);

    auto previous = platform::clockTicks();
    for (int i = 0; i < 1000; ++i)
    {
        const auto now = platform::clockTicks();
        ASSERT_GE (now, previous);
        previous = now;
    }
}
