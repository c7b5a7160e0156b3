#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cindral::welcome
{
/** The start page's moving dark backdrop: a half-resolution composite of a
    warm base, a breathing horizon glow and a vignette, with motes and rising
    embers drawn over it every frame. The costly composite is rendered only
    when the animation time moves, and its images are remade only when the
    size changes. */
class Backdrop
{
public:
    /** Draws the backdrop over (0, 0, width, height) at animation time `t`
        in seconds. */
    void paint (juce::Graphics& g, int width, int height, float t);

    /** Makes the next paint render the composite again. */
    void invalidate() { drawnPhase = -1.0f; }

    /** How often the images were made and the composite rendered. */
    int imageBuilds() const { return builds; }
    int compositeRenders() const { return renders; }

    /** The mote hash: frac(sin(12.9898 n) × 43758.5453). */
    static double hash (double n);

private:
    void makeImages (int w2, int h2, float W, float H);
    void renderComposite (float W, float H, float t);

    juce::Image composite, base, vignette;
    float drawnPhase = 1.0f;
    int builds = 0, renders = 0;
};
} // namespace cindral::welcome
