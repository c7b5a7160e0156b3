#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Numbers read from session and scene files before they reach the engine.
    JUCE reads "nan", "inf" and numbers of any size, and the audio thread
    would turn any of them into noise or silence for the whole mix, so every
    value from a file passes through here on its way to an atomic. */
namespace cindral::safe
{
inline constexpr double minLevelDb = -60.0;   ///< faders and sends
inline constexpr double maxLevelDb = 10.0;
inline constexpr double minTrimDb = -24.0;
inline constexpr double maxTrimDb = 24.0;

/** The value when it is finite and inside lo..hi, the nearest end when it is
    outside, and fallback when it is not a number at all. */
inline double clamped (double value, double lo, double hi, double fallback) noexcept
{
    if (! std::isfinite (value))
        return fallback;
    return juce::jlimit (lo, hi, value);
}

/** A var read as a double, with fallback for a missing, non-finite value. */
inline double number (const juce::var& v, double lo, double hi, double fallback)
{
    return v.isVoid() ? fallback : clamped ((double) v, lo, hi, fallback);
}

/** A var read as an integer inside lo..hi. Text is read as a double first so
    that "1e30" or "2147483648" land on an end of the range rather than wrap. */
inline int integer (const juce::var& v, int lo, int hi, int fallback)
{
    if (v.isVoid())
        return fallback;
    const double d = v.isString() ? v.toString().trim().getDoubleValue() : (double) v;
    if (! std::isfinite (d))
        return fallback;
    return (int) juce::jlimit ((double) lo, (double) hi, std::trunc (d));
}

/** An integer that must lie inside lo..hi to mean anything (a device
    position, a group place): anything else, or no number, is fallback. */
inline int choice (const juce::var& v, int lo, int hi, int fallback)
{
    if (v.isVoid())
        return fallback;
    const double d = v.isString() ? v.toString().trim().getDoubleValue() : (double) v;
    if (! std::isfinite (d) || d < (double) lo || d > (double) hi)
        return fallback;
    return (int) d;
}

inline double level (double db, double fallback) noexcept { return clamped (db, minLevelDb, maxLevelDb, fallback); }
inline double panValue (double p) noexcept                { return clamped (p, -1.0, 1.0, 0.0); }
} // namespace cindral::safe
