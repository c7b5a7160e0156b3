/*
 * Turns widget bounds and value proportions into rectangles, radii and dots; it draws nothing and
 * keeps no state, so equal inputs give equal shapes. The proportion p is not clamped here, so
 * callers must pass 0..1. On vertical controls p = 1 is the top, because y grows downwards.
 * faderCap and sendMarker repeat the same centre and width formulas and must change together.
 */
#include "halvoui/LookGeometry.h"

#include <cmath>

namespace halvoui::geometry
{
float buttonCorner (float h)
{
    // Half the height of buttonBody, so low buttons get fully round ends: 13 px gives 6, and from
    // 17 px up the limit of 8 holds.
    return juce::jmin (0.5f * (h - 1.0f), 8.0f);
}

juce::Rectangle<float> buttonBody (float w, float h)
{
    return { 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) };
}

FaderCap faderCap (float x, float y, float width, float height, float p)
{
    FaderCap f;
    f.centreX = x + width / 2.0f;
    f.centreY = y + (1.0f - p) * height;
    const float cw = juce::jmin (width - 2.0f, 26.0f);
    // Height follows width within 18..36: a 20 px wide slider gets a cap 18 wide and 24 high. At
    // either end of the travel half the cap reaches past the track.
    const float ch = juce::jmin (juce::jmax (1.2f * width, 18.0f), 36.0f);
    f.cap = { f.centreX - cw / 2.0f, f.centreY - ch / 2.0f, cw, ch };
    return f;
}

juce::Range<float> horizontalFill (float x, float width, float p, bool crossesZero, float zeroProportion)
{
    const float thumb = x + p * width;
    const float origin = crossesZero ? x + width * zeroProportion : x;
    // The thumb may lie on either side of the origin: with x = 0, width 100, zero at 0.5 and p =
    // 0.3, the stretch is 30..50.
    return { juce::jmin (origin, thumb), juce::jmax (origin, thumb) };
}

Knob knob (float x, float y, float width, float height)
{
    Knob k;
    k.centre = { x + width / 2.0f, y + height / 2.0f };
    // An 84 px square gives s = 80: ring radius 38, body radius 29.6, scale 1.
    const float s = juce::jmax (juce::jmin (width - 4.0f, height - 4.0f), 0.0f);
    k.ringRadius = s / 2.0f - 2.0f;
    k.radius = 0.37f * s;
    k.scale = juce::jlimit (0.6f, 1.3f, s / 80.0f);
    return k;
}

juce::Point<float> onCircle (juce::Point<float> centre, float angle, float distance)
{
    return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
}

std::array<ScaleDot, 11> scaleDots (const Knob& k, float startAngle, float endAngle, float p, bool bipolar, bool enabled)
{
    // Lets a dot light when rounding leaves p a hair short of its tenth.
    constexpr float tolerance = 0.001f;
    std::array<ScaleDot, 11> dots;
    for (int i = 0; i <= 10; ++i)
    {
        // Bipolar dots light from the centre outwards, the centre one included: p = 0.7 lights 5
        // to 7, p = 0.3 lights 3 to 5.
        const float t = (float) i / 10.0f;
        const bool big = i == 0 || i == 10 || (bipolar && i == 5);

        bool lit;
        if (! bipolar)
            lit = t <= p + tolerance;
        else if (p >= 0.5f)
            lit = i == 5 || (t >= 0.5f && t <= p + tolerance);
        else
            lit = i == 5 || (t <= 0.5f && t >= p - tolerance);

        dots[(size_t) i] = { onCircle (k.centre, startAngle + t * (endAngle - startAngle), k.ringRadius),
                             (big ? 4.2f : 3.0f) * k.scale, lit && enabled };
    }
    return dots;
}

juce::Rectangle<float> toggleBox (float h)
{
    const float s = juce::jmin (h - 4.0f, 16.0f);
    return { 2.0f, h / 2.0f - s / 2.0f, s, s };
}

juce::Rectangle<float> scrollThumb (int x, int y, int width, int height, bool vertical, int thumbStart, int thumbSize)
{
    // thumbStart is already a position in the bar's coordinates, so the track's own x or y is not
    // added along its length.
    if (vertical)
        return { (float) x + 2.0f, (float) thumbStart, (float) width - 4.0f, (float) thumbSize };
    return { (float) thumbStart, (float) y + 2.0f, (float) thumbSize, (float) height - 4.0f };
}

float flatCorner (float h, bool compact)
{
    return juce::jmin (0.3f * (h - 1.0f), compact ? 6.0f : 8.0f);
}

juce::Rectangle<float> sendMarker (float x, float y, float width, float height, float p)
{
    const float cx = x + width / 2.0f;
    const float cw = juce::jmin (width - 2.0f, 26.0f);
    const float cy = y + (1.0f - p) * height;
    return { cx - cw / 2.0f + 3.0f, cy - 1.5f, cw - 6.0f, 3.0f };
}
} // namespace halvoui::geometry
