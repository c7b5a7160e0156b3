/*
 * Draws an animated page background from cached images plus small moving lights. A paint first
 * checks the page size against the cached images, then the time against the last one drawn; a
 * change refreshes the half-size composite or its page-size copy, which is then drawn in tiles
 * beneath the motes and embers. Positions come from an index, the page size and the time alone, so
 * changedArea() and paint() arrive at the same rectangles without sharing state. A shape drawn
 * outside its bounds() would leave traces when a caller repaints just the changed area.
 */
#include "ui/welcome/WelcomeBackdrop.h"

#include "halvoui/Colours.h"

#include <cmath>

namespace cindral::welcome
{
namespace
{
    juce::uint8 alphaByte (double a)
    {
        return (juce::uint8) juce::roundToInt (juce::jlimit (0.0, 1.0, a) * 255.0);
    }

    juce::Colour withAlpha (juce::Colour c, double a) { return c.withAlpha (alphaByte (a)); }

    // Mote i hashes i + 1, i + 101, i + 201 and so on, so up to 100 motes use separate inputs;
    // beyond that, one mote's x would repeat another's y.
    constexpr int motes = 70, embers = 24;

    /** Mote i's centre and its largest drawn diameter (halo at full scale). */
    struct Mote
    {
        float x, y, size, halo;
        bool large;

        Mote (int i, float W, float H)
            : x ((float) (Backdrop::hash (i + 1) * W)), y ((float) (Backdrop::hash (i + 101) * H)),
              large (i % 9 == 0)
        {
            // The hash is below 1, so the rounded product is 0 or 1 and a small mote is 1 or 2
            // pixels wide.
            size = large ? 3.0f : (float) (std::round (Backdrop::hash (i + 201) * 1.4) + 1);
            halo = large ? 5.0f : 2.0f;
        }

        juce::Rectangle<float> bounds() const
        {
            // paint() scales the mote by at most 1, so this diameter is the upper limit: 2 * 5 + 3
            // = 13 for a large mote.
            const float d = 2 * halo + size;
            return { x - d / 2, y - d / 2, d, d };
        }
    };

    /** Ember i at time t: its glow circle, which holds the ember itself. */
    struct Ember
    {
        float x, y, r;
        double q;

        Ember (int i, float W, float H, float t)
        {
            // One rise lasts 11 seconds and neighbours are 0.53 s apart. Ember 10 at t = 8 gives
            // 13.3, wrapped to 2.3, so q is about 0.21.
            q = std::fmod (0.53 * i + t, 11.0) / 11.0;
            x = (float) ((((61 * i) % 100) / 118.0 + 0.08) * W);
            // Rises from 10 pixels below the page at q = 0 to 0.25 H + 10 just before the wrap.
            y = (float) (H + 10 - 0.75 * H * q);
            r = (float) (i % 3 + 2);
        }

        // x and y are the ember's top left corner and r its diameter, so starting 1.5 r earlier
        // with a width of 4 r puts both circles on one centre.
        juce::Rectangle<float> bounds() const { return { x - 1.5f * r, y - 1.5f * r, 4 * r, 4 * r }; }
    };

    /** Anti-aliased edges reach into the next pixel. */
    juce::Rectangle<int> pixelsOf (juce::Rectangle<float> r) { return r.getSmallestIntegerContainer().expanded (1); }
} // namespace

double Backdrop::hash (double n)
{
    const double x = std::sin (12.9898 * n) * 43758.5453;
    return x - std::floor (x);
}

juce::uint8 Backdrop::glowAlpha (float t)
{
    // The sine's 6 second swing becomes 0.055 to 0.088, which is 14 to 22 as a byte. With so few
    // steps, many successive frames share one value, and the callers use that to skip work.
    return alphaByte (((std::sin (juce::MathConstants<double>::twoPi * t / 6.0) * 0.5 + 0.5) * 0.3 + 0.5) * 0.11);
}

juce::Rectangle<int> Backdrop::glowArea (int width, int height)
{
    // The ellipse is 0.8 W wide and 220 high about (W / 2, H + 30).
    const float W = (float) width, H = (float) height;
    return pixelsOf ({ 0.1f * W, H + 30 - 110, 0.8f * W, 220 }).getIntersection ({ width, height });
}

juce::RectangleList<int> Backdrop::changedArea (int width, int height, float from, float to)
{
    const float W = (float) width, H = (float) height;
    const juce::Rectangle<int> page (width, height);
    juce::RectangleList<int> area;
    if (glowAlpha (from) != glowAlpha (to))
        area.add (glowArea (width, height));
    // Motes stay in place and just twinkle, so one rectangle serves both times.
    for (int i = 0; i < motes; ++i)
        area.add (pixelsOf (Mote (i, W, H).bounds()).getIntersection (page));
    for (int i = 0; i < embers; ++i)
    {
        // The old place has to be repainted to erase the ember. Two rectangles also cover the
        // wrap, when it jumps from high on the page back to the bottom.
        area.add (pixelsOf (Ember (i, W, H, from).bounds()).getIntersection (page));
        area.add (pixelsOf (Ember (i, W, H, to).bounds()).getIntersection (page));
    }
    return area;
}

void Backdrop::makeImages (int w2, int h2, float W, float H)
{
    namespace c = halvoui::colours;
    // The composite needs no clearing: invalidate() below makes the next render cover its whole
    // area.
    composite = juce::Image (juce::Image::ARGB, w2, h2, false);
    base = juce::Image (juce::Image::ARGB, w2, h2, true);
    vignette = juce::Image (juce::Image::ARGB, w2, h2, true);
    ++builds;
    invalidate();

    {
        juce::Graphics g (base);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        // An odd width leaves the page covering half of the last column (801 gives 401 pixels for
        // 400.5), so the whole image is filled before the page rectangle.
        g.fillAll (c::obsidian);
        juce::ColourGradient grad (juce::Colour (0xff1f1b15), W / 2, 0, c::obsidian, W / 2 + 0.62f * juce::jmax (W, H), 0, true);
        grad.addColour (0.62, juce::Colour (0xff0d0c0b));
        g.setGradientFill (grad);
        g.fillRect (0.0f, 0.0f, W, H);
    }
    {
        juce::Graphics g (vignette);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        // The centre lies at 0.45 H, so the farthest corner is hypot (W / 2, 0.55 H) away. That is
        // just inside this radius, and the corners stay slightly below the full 0xb2.
        const float radius = std::hypot (W / 2, 0.6f * H);
        juce::ColourGradient grad (c::obsidian.withAlpha ((juce::uint8) 0), W / 2, 0.45f * H,
                                   c::obsidian.withAlpha ((juce::uint8) 0xb2), W / 2, 0.45f * H + radius, true);
        grad.addColour (0.55, c::obsidian.withAlpha ((juce::uint8) 0));
        g.setGradientFill (grad);
        g.fillRect (0.0f, 0.0f, W, H);
    }
}

void Backdrop::renderComposite (float W, float H, float t)
{
    namespace c = halvoui::colours;
    ++renders;
    drawnPhase = t;

    // Only the glow moves: outside its strip the composite stays as rendered.
    const auto strip = glowArea ((int) W, (int) H);
    // Rounded outward with a pixel to spare, so that no edge of the old glow survives: columns 99
    // to 901 become 48 to 452.
    const auto halfStrip = strip.toFloat().transformedBy (juce::AffineTransform::scale (0.5f)).getSmallestIntegerContainer().expanded (1);
    const auto part = whole ? composite.getBounds() : halfStrip.getIntersection (composite.getBounds());
    {
        juce::Graphics g (composite);
        // The order matters: the base wipes out the previous glow, which would otherwise build up,
        // then comes the new glow, and the vignette darkens both.
        g.reduceClipRegion (part);
        // Only the part is copied: an image is cut against the clip over its whole area.
        g.drawImageAt (base.getClippedImage (part), part.getX(), part.getY());
        g.addTransform (juce::AffineTransform::scale (0.5f));

        const float D = 0.8f * W;
        if (D > 0.0f)
        {
            const juce::Point<float> centre (W / 2, H + 30);
            juce::Graphics::ScopedSaveState state (g);
            // Squashes a circle of diameter D to a height of 220 together with its gradient; D =
            // 800 gives a factor of 0.275. The saved state keeps this away from the vignette.
            g.addTransform (juce::AffineTransform::scale (1.0f, 220.0f / D, centre.x, centre.y));
            juce::ColourGradient grad (c::gold.withAlpha (glowAlpha (t)), centre, c::gold.withAlpha ((juce::uint8) 0),
                                       centre.translated (D / 2, 0), true);
            g.setGradientFill (grad);
            g.fillEllipse (centre.x - D / 2, centre.y - D / 2, D, D);
        }
        // Cancels the 0.5 scale, because the vignette is already in composite pixels.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.drawImageAt (vignette.getClippedImage (part), part.getX(), part.getY());
    }
    // The page-size copy changes only when the glow's drawn alpha does.
    if (scaledWhole || glowAlpha (t) != scaledAlpha)
        rescale (W, H, t, whole ? composite.getBounds() : part);
    whole = false;
}

void Backdrop::rescale (float W, float H, float t, juce::Rectangle<int> part)
{
    juce::Graphics g (scaled);
    // `part` is in composite pixels. For odd sizes the true scale is just under 2 (401 pixels onto
    // 801), up to one pixel off at the far edge, which the margin absorbs.
    if (! scaledWhole)
        g.reduceClipRegion ((part * 2).expanded (2));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (composite, juce::Rectangle<float> (0, 0, W, H));
    scaledAlpha = glowAlpha (t);
    scaledWhole = false;
}

void Backdrop::paint (juce::Graphics& g, int width, int height, float t)
{
    namespace c = halvoui::colours;
    const float W = (float) width, H = (float) height;
    const int w2 = juce::jmax (1, (width + 1) / 2), h2 = juce::jmax (1, (height + 1) / 2);

    if (! composite.isValid() || composite.getWidth() != w2 || composite.getHeight() != h2)
        makeImages (w2, h2, W, H);
    if (scaled.getWidth() != juce::jmax (1, width) || scaled.getHeight() != juce::jmax (1, height))
    {
        // A size that keeps the half-size images only needs their copy at the new size.
        scaled = juce::Image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), false);
        scaledWhole = true;
    }
    // makeImages() has set drawnPhase to -1 after a size change, so times from 0 up render here.
    // The other branch serves a new page size whose half size stayed the same, such as 801 to 802.
    if (std::abs (t - drawnPhase) > 0.0001f)
        renderComposite (W, H, t);
    else if (scaledWhole)
        rescale (W, H, drawnPhase, composite.getBounds());

    // In tiles: an image is cut against every rectangle of the clip over
    // its whole area, so one page-size draw would cost a frame that repaints
    // a few scattered spots as much as the whole page.
    constexpr int tile = 128;
    for (int y = 0; y < height; y += tile)
        for (int x = 0; x < width; x += tile)
        {
            const auto area = juce::Rectangle<int> (x, y, tile, tile).getIntersection (scaled.getBounds());
            if (g.clipRegionIntersects (area))
                g.drawImageAt (scaled.getClippedImage (area), x, y);
        }

    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < motes; ++i)
    {
        const Mote m (i, W, H);
        const auto area = pixelsOf (m.bounds());
        if (! g.clipRegionIntersects (area))
            continue;
        // A shape is filled through a table as tall as the clip's bounds:
        // a clip of its own keeps each small light small.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        // Each mote has its own period of 2.5 to 6.5 s and its own offset. The swing v takes its
        // alpha from 0.25 to 0.55 and its scale from 0.8 to 1.
        const double p = hash (i + 301) * 4 + 2.5, o = hash (i + 401) * 6;
        const double v = std::sin (twoPi * (o + t) / p) * 0.5 + 0.5;
        const double a = 0.3 * v + 0.25;
        const float s = (float) (0.2 * v + 0.8);
        const auto colour = i % 5 == 0 ? juce::Colour (0xff9fe9cf) : c::goldLight;
        const float hd = 2 * m.halo + m.size * s, dd = m.size * s;
        g.setColour (withAlpha (colour, 0.25 * a));
        g.fillEllipse (m.x - hd / 2, m.y - hd / 2, hd, hd);
        g.setColour (withAlpha (colour, a));
        g.fillEllipse (m.x - dd / 2, m.y - dd / 2, dd, dd);
    }

    for (int i = 0; i < embers; ++i)
    {
        const Ember e (i, W, H, t);
        const auto area = pixelsOf (e.bounds());
        if (! g.clipRegionIntersects (area))
            continue;
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        // Fades in over the first 15 % of the rise and then out to 0 at the end, which hides the
        // jump back to the bottom. At q = 0.575, f is 0.5.
        const double f = e.q < 0.15 ? e.q / 0.15 : 1.0 - (e.q - 0.15) / 0.85;
        const double a = 0.6 * f;
        const auto colour = i % 4 == 0 ? c::halvo : c::goldText;
        g.setColour (withAlpha (colour, 0.16 * a));
        g.fillEllipse (e.bounds());
        g.setColour (withAlpha (colour, a));
        g.fillEllipse (e.x, e.y, e.r, e.r);
    }
}
} // namespace cindral::welcome
