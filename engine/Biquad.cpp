/*
 * Turns a corner frequency into normalised second-order coefficients; both designs share their
 * poles, differ only in the numerator, and end by clearing the filter's history.
 */
#include "engine/Biquad.h"

#include <cmath>

namespace cindral
{
namespace
{
struct Shape { double c, alpha, a0; };

Shape shapeFor (double sampleRate, double frequency)
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const double c = std::cos (w);
    // This is sin(w) / (2Q) for Q = 1/sqrt(2). At a quarter of the sample rate c is 0, alpha
    // 0.7071 and a0 1.7071.
    const double alpha = std::sin (w) / 1.41421356;
    return { c, alpha, 1.0 + alpha };
}

void finish (Biquad& f, const Shape& s, double b0, double b1)
{
    f.b0 = (float) b0;
    f.b1 = (float) b1;
    // Both numerators are symmetric, so b2 repeats b0.
    f.b2 = (float) b0;
    f.a1 = (float) (-2.0 * s.c / s.a0);
    f.a2 = (float) ((1.0 - s.alpha) / s.a0);
    f.resetState();
}
} // namespace

void Biquad::designHighPass (double sampleRate, double frequency) noexcept
{
    const auto s = shapeFor (sampleRate, frequency);
    finish (*this, s, (1.0 + s.c) / 2.0 / s.a0, -(1.0 + s.c) / s.a0);
}

void Biquad::designLowPass (double sampleRate, double frequency) noexcept
{
    const auto s = shapeFor (sampleRate, frequency);
    finish (*this, s, (1.0 - s.c) / 2.0 / s.a0, (1.0 - s.c) / s.a0);
}
} // namespace cindral
