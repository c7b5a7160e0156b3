#pragma once

namespace cindral
{
/** One transposed direct-form-II biquad section, as the crowd key detector
    runs it. Coefficients are normalised (a0 = 1). */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void resetState() noexcept { s1 = s2 = 0.0f; }

    /** Second-order high-pass at `frequency` Hz, Q 1/sqrt(2), designed in double precision. */
    void designHighPass (double sampleRate, double frequency) noexcept;

    /** Second-order low-pass at `frequency` Hz, Q 1/sqrt(2), designed in double precision. */
    void designLowPass (double sampleRate, double frequency) noexcept;
};
} // namespace cindral
