#pragma once

#include <cmath>

/** Level conversions shared by the engine's mixing and its displays. */
namespace cindral::levels
{
/** Fader and send levels at or below this are off. */
inline constexpr float offDb = -59.95f;

/** 10^(dB/20), with -100 dB and below as silence. A level that is not a
    finite number (a damaged session, a bad remote value) is silence too, so
    that it can never reach the outputs. */
inline float dbToGain (float db) noexcept
{
    return db > -100.0f && std::isfinite (db) ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

/** A fader or send level as a gain: off at -59.95 dB and below. */
inline float faderToGain (float db) noexcept
{
    return db <= offDb ? 0.0f : dbToGain (db);
}

/** A gain as dB for display: 0 at (near) unity. */
inline float gainToDisplayDb (float gain) noexcept
{
    return gain >= 0.9999f ? 0.0f : 20.0f * std::log10 (gain > 0.000001f ? gain : 0.000001f);
}

/** A key detector level as dBFS, -120 for silence. */
inline float keyLevelToDbfs (float level) noexcept
{
    return level > 0.000001f ? 20.0f * std::log10 (level) : -120.0f;
}

/** Samples of the 20 ms linear ramp that every gain change goes through. */
inline int rampLength (double sampleRate) noexcept
{
    return (int) std::floor (0.02 * sampleRate);
}
} // namespace cindral::levels
