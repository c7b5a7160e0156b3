#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The shapes of the maker's widgets as plain numbers, so that the drawing
    code and its tests share one source. */
namespace halvoui::geometry
{
/** The corner of a button `h` pixels high. */
float buttonCorner (float h);

/** The body of a button of `w` × `h`: inset by half a pixel, never negative. */
juce::Rectangle<float> buttonBody (float w, float h);

/** The fader cap of a vertical slider drawn in (x, y, width, height) at
    proportion `p`. */
struct FaderCap
{
    float centreX, centreY;
    juce::Rectangle<float> cap;
};
FaderCap faderCap (float x, float y, float width, float height, float p);

/** The lit stretch of a horizontal slider's track, from its fill origin to
    the thumb: the left end, or the value 0 when the range runs from below 0
    to above 0. `zeroProportion` is the proportion of the value 0. */
juce::Range<float> horizontalFill (float x, float width, float p, bool crossesZero, float zeroProportion);

/** The measures of a knob drawn in (x, y, width, height). */
struct Knob
{
    juce::Point<float> centre;
    float ringRadius;  ///< where the scale dots sit
    float radius;      ///< the knurled body
    float scale;       ///< the size factor of the dots, 0.6..1.3
};
Knob knob (float x, float y, float width, float height);

/** One dot of a knob's eleven-dot scale. */
struct ScaleDot
{
    juce::Point<float> centre;
    float diameter;
    bool lit;
};
std::array<ScaleDot, 11> scaleDots (const Knob&, float startAngle, float endAngle, float p, bool bipolar, bool enabled);

/** A point at `angle` (0 straight up, clockwise) and `distance` from `centre`. */
juce::Point<float> onCircle (juce::Point<float> centre, float angle, float distance);

/** The tick box of a toggle button `h` pixels high. */
juce::Rectangle<float> toggleBox (float h);

/** The thumb of a scroll bar. */
juce::Rectangle<float> scrollThumb (int x, int y, int width, int height, bool vertical, int thumbStart, int thumbSize);

/** The corner of the product's flat buttons. */
float flatCorner (float h, bool compact);

/** The product's brass send marker across a fader cap. */
juce::Rectangle<float> sendMarker (float x, float y, float width, float height, float p);
} // namespace halvoui::geometry
