#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace halvoui
{
/** The colours of the knob's cap: a vertical gradient, a dark outer ring, a
    faint inner ring and a gloss fading to nothing. */
struct KnobCapLook
{
    juce::Colour top { 0xff2c2d31 }, bottom { 0xff0b0b0d };
    juce::Colour outerRing { juce::Colours::black.withAlpha ((juce::uint8) 0xcc) };
    juce::Colour innerRing { juce::Colours::white.withAlpha ((juce::uint8) 0x12) };
    juce::Colour gloss { juce::Colours::white.withAlpha ((juce::uint8) 0x29) };

    bool operator== (const KnobCapLook&) const;
    bool operator!= (const KnobCapLook& other) const { return ! operator== (other); }
};

/** Draws the cap of radius `rc` centred on `centre`, layer by layer. */
void drawKnobCap (juce::Graphics&, juce::Point<float> centre, float rc, const KnobCapLook&);

/** The cap does not turn with the value, yet it is half of what a knob costs
    to draw, and a knob is redrawn on every frame of a glide: this keeps it as
    an image per size, sub-pixel position, pixel scale and look, drawn with one
    blit. Where the context's scale is not a whole number the image could not
    land on whole pixels, so the cap is drawn layer by layer instead.

    Painting happens on the message thread only. */
class KnobCapCache
{
public:
    void draw (juce::Graphics&, juce::Point<float> centre, float rc, const KnobCapLook&);

    /** Off: every cap is drawn layer by layer, as the images are made. */
    void setCaching (bool on) noexcept { caching = on; }

    /** How many images were rendered so far (each miss renders one). */
    int imagesRendered() const noexcept { return rendered; }

private:
    struct Entry
    {
        float rc = 0.0f, scale = 0.0f, fracX = 0.0f, fracY = 0.0f;
        KnobCapLook look;
        juce::Image image;
        juce::uint32 lastUse = 0;
    };

    // A window holds a few knob sizes; more than this and the oldest goes.
    static constexpr size_t capacity = 8;
    std::vector<Entry> entries;
    juce::uint32 clock = 0;
    int rendered = 0;
    bool caching = true;
};
} // namespace halvoui
