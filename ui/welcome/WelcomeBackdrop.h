#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cindral::welcome
{
/** The start page's moving dark backdrop: a half-resolution composite of a
    warm base, a breathing horizon glow and a vignette, with motes and rising
    embers drawn over it every frame. The composite's images are remade only
    when the size changes; after its first render only the strip the glow
    covers is rendered again when the animation time moves. A page-size copy
    of the composite is kept beside it, so a frame copies the pixels it needs
    instead of scaling the whole composite up again. */
class Backdrop
{
public:
    /** Draws the backdrop over (0, 0, width, height) at animation time `t`
        in seconds. */
    void paint (juce::Graphics& g, int width, int height, float t);

    /** Makes the next paint render the whole composite again. */
    void invalidate()
    {
        drawnPhase = -1.0f;
        whole = scaledWhole = true;
    }

    /** How often the images were made and the composite rendered. */
    int imageBuilds() const { return builds; }
    int compositeRenders() const { return renders; }

    /** The mote hash: frac(sin(12.9898 n) × 43758.5453). */
    static double hash (double n);

    /** The horizon glow's centre alpha at time `t`, as it is drawn (0-255). */
    static juce::uint8 glowAlpha (float t);

    /** The part of a page of that size that the horizon glow can touch. */
    static juce::Rectangle<int> glowArea (int width, int height);

    /** Every part of the backdrop that may look different at time `to` than
        at `from`: each mote, each ember where it was and where it is, and
        the glow when its alpha changed. A frame repaints only these. */
    static juce::RectangleList<int> changedArea (int width, int height, float from, float to);

private:
    void makeImages (int w2, int h2, float W, float H);
    void renderComposite (float W, float H, float t);
    void rescale (float W, float H, float t, juce::Rectangle<int> part);

    juce::Image composite, base, vignette, scaled;
    float drawnPhase = 1.0f;
    juce::uint8 scaledAlpha = 0;
    bool whole = true, scaledWhole = true;
    int builds = 0, renders = 0;
};
} // namespace cindral::welcome
