// The knob's cap, drawn directly or from an image kept per size, position
// within a pixel, scale and colours.

#include "halvoui/KnobCap.h"

#include <algorithm>
#include <cmath>

namespace halvoui
{
bool KnobCapLook::operator== (const KnobCapLook& o) const
{
    return top == o.top && bottom == o.bottom && outerRing == o.outerRing && innerRing == o.innerRing && gloss == o.gloss;
}

namespace
{
/** A ring `thickness` wide centred on the ellipse in `area`: what drawEllipse
    draws, as one fill. */
void fillRing (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    juce::Path ring;
    ring.addEllipse (area.expanded (thickness / 2.0f));
    ring.addEllipse (area.reduced (thickness / 2.0f));
    ring.setUsingNonZeroWinding (false);
    g.fillPath (ring);
}

// The outer ring reaches 0.6 px past the cap, antialiasing one more.
constexpr float margin = 2.0f;
} // namespace

void drawKnobCap (juce::Graphics& g, juce::Point<float> c, float rc, const KnobCapLook& look)
{
    const auto capArea = juce::Rectangle<float> (2.0f * rc, 2.0f * rc).withCentre (c);
    g.setGradientFill (juce::ColourGradient::vertical (look.top, c.y - rc, look.bottom, c.y + rc));
    g.fillEllipse (capArea);
    g.setColour (look.outerRing);
    fillRing (g, capArea, 1.2f);
    g.setColour (look.innerRing);
    fillRing (g, capArea.reduced (1.2f), 1.0f);

    const float glossWidth = juce::jmax (2.0f * rc - 0.24f * rc, 0.0f);
    g.setGradientFill (juce::ColourGradient (look.gloss, c.x - 0.2f * rc, c.y - 0.9f * rc,
                                             look.gloss.withAlpha ((juce::uint8) 0), c.x, c.y - 0.05f * rc, false));
    g.fillEllipse (c.x - rc + 0.12f * rc, c.y - rc + 0.12f * rc, glossWidth, juce::jmax (glossWidth - 0.75f * rc, 0.0f));
}

void KnobCapCache::draw (juce::Graphics& g, juce::Point<float> c, float rc, const KnobCapLook& look)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float wholeScale = std::round (scale);
    if (! caching || ! (rc > 0.0f) || wholeScale < 1.0f || std::abs (scale - wholeScale) > 1.0e-4f || rc * wholeScale > 1024.0f)
    {
        drawKnobCap (g, c, rc, look);
        return;
    }

    // Device pixels of the image's top-left corner: whole ones, so that the
    // blit lands exactly where the layers would have been drawn.
    const float left = (c.x - rc - margin) * wholeScale, top = (c.y - rc - margin) * wholeScale;
    const float pixelX = std::floor (left), pixelY = std::floor (top);
    const float fracX = left - pixelX, fracY = top - pixelY;

    Entry* hit = nullptr;
    for (auto& e : entries)
        if (e.rc == rc && e.scale == wholeScale && e.fracX == fracX && e.fracY == fracY && e.look == look)
            hit = &e;

    if (hit == nullptr)
    {
        if (entries.size() >= capacity)
            entries.erase (std::min_element (entries.begin(), entries.end(),
                                             [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }));
        const int side = (int) std::ceil ((2.0f * (rc + margin)) * wholeScale + 1.0f);
        Entry e { rc, wholeScale, fracX, fracY, look, juce::Image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType()), 0 };
        {
            juce::Graphics ig (e.image);
            ig.addTransform (juce::AffineTransform::scale (wholeScale));
            // The cap's centre sits at the same fraction of a pixel as on screen.
            drawKnobCap (ig, { (fracX / wholeScale) + rc + margin, (fracY / wholeScale) + rc + margin }, rc, look);
        }
        ++rendered;
        entries.push_back (std::move (e));
        hit = &entries.back();
    }
    hit->lastUse = ++clock;

    // An image is drawn at the current colour's opacity: the caller's last
    // colour may be a faint one.
    g.setColour (juce::Colours::black);

    if (wholeScale == 1.0f)
        g.drawImageAt (hit->image, (int) pixelX, (int) pixelY);
    else
        g.drawImageTransformed (hit->image, juce::AffineTransform::scale (1.0f / wholeScale)
                                                .translated (pixelX / wholeScale, pixelY / wholeScale));
}
} // namespace halvoui
