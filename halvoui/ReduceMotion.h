#pragma once

namespace halvoui
{
/** True when animations are to be skipped: the environment variable
    HALVO_REDUCE_MOTION is set to anything but "" or "0". The answer is read
    again at most every 2 s, so a change is seen without a restart but the
    environment is not read on every paint. */
bool reduceMotion();

/** Seconds on the clock the motion code uses (JUCE's high-resolution
    millisecond counter). */
double motionClockSeconds();

namespace detail
{
    /** `reduceMotion` as seen at the clock time `nowSeconds`. */
    bool reduceMotionAt (double nowSeconds);

    /** Makes the next call read the environment again. */
    void forgetReduceMotion();
} // namespace detail
} // namespace halvoui
