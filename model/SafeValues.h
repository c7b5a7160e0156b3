#pragma once

#include "engine/MixSettings.h"
#include "reading/Numbers.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** Numbers read from session and scene files before they reach the engine.
    JUCE reads "nan", "inf" and numbers of any size, and the audio thread
    would turn any of them into noise or silence for the whole mix, so every
    value from a file passes through here on its way to an atomic. */
namespace cindral::safe
{
inline constexpr double minLevelDb = settings::lowestLevelDb;   ///< faders and sends
inline constexpr double maxLevelDb = settings::highestLevelDb;
inline constexpr double minTrimDb = settings::lowestTrimDb;
inline constexpr double maxTrimDb = settings::highestTrimDb;

/** The value when it is finite and inside lo..hi, the nearest end when it is
    outside, and fallback when it is not a number at all. */
inline double clamped (double value, double lo, double hi, double fallback) noexcept
{
    if (! std::isfinite (value))
        return fallback;
    return juce::jlimit (lo, hi, value);
}

/** A var read as a double, with fallback for a missing, non-finite value or
    one that is not a number at all. */
inline double number (const juce::var& v, double lo, double hi, double fallback)
{
    const auto d = reading::numberOf (v);
    return d.has_value() ? clamped (*d, lo, hi, fallback) : fallback;
}

/** A var read as an integer clamped into lo..hi, so that "1e30" or
    "2147483648" land on an end of the range rather than wrap. */
inline int integer (const juce::var& v, int lo, int hi, int fallback)
{
    const auto d = reading::numberOf (v);
    if (! d.has_value() || ! std::isfinite (*d))
        return fallback;
    return (int) juce::jlimit ((double) lo, (double) hi, std::trunc (*d));
}

/** An integer that must lie inside lo..hi to mean anything (a device
    position, a group place): anything else, or no number, is fallback. */
inline int choice (const juce::var& v, int lo, int hi, int fallback)
{
    return reading::integerOr (v, lo, hi, fallback);
}

/** One piece of a comma-separated list of levels: 0 when it is not a number. */
inline double pieceNumber (const juce::String& piece)
{
    return reading::numberFromText (piece).value_or (0.0);
}

inline double level (double db, double fallback) noexcept { return clamped (db, minLevelDb, maxLevelDb, fallback); }
} // namespace cindral::safe
