/*
 * Draws a knob or its cap twice, once layer by layer and once through the cap cache, and compares
 * the two images pixel by pixel. render() gives both passes the same kind of canvas, the fixture's
 * knob() paints a whole slider on it, and capAgainstLayers() paints the cap alone. The tests also
 * read imagesRendered() around a draw, so they check when the cache renders as well as how the
 * result looks. Cache contents carry over between draws, so the order of the draws matters.
 */
#include "halvoui/KnobCap.h"
#include "halvoui/LookAndFeel.h"
#include "halvoui/Skin.h"

#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
struct Difference
{
    int largest = 0;  // in steps of one channel (alpha included)
    int pixels = 0;   // pixels that differ at all
};

// Walks the size of `a`, so `b` must be at least as large; the callers pass two images rendered at
// the same size and scale.
Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = da.getPixelColour (x, y), pb = db.getPixelColour (x, y);
            // The channels are bytes promoted to int before the subtraction, so 10 - 12 gives -2
            // and does not wrap. A pixel counts by its worst channel: one step off in all four is
            // still 1.
            const int most = juce::jmax (std::abs (pa.getRed() - pb.getRed()), std::abs (pa.getGreen() - pb.getGreen()),
                                         std::abs (pa.getBlue() - pb.getBlue()), std::abs (pa.getAlpha() - pb.getAlpha()));
            d.largest = juce::jmax (d.largest, most);
            d.pixels += most > 0 ? 1 : 0;
        }
    return d;
}

/** `draw` into a w × h area at `scale` device pixels per point, over the theme's window colour. */
juce::Image render (int w, int h, float scale, juce::Colour background, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) w * scale), (int) std::ceil ((float) h * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

class KnobCapFixture : public ui_test::DarkLookTest
{
protected:
    /** The whole knob at `value`, drawn at (x, y) in a canvas 4 px larger than it. */
    juce::Image knob (halvoui::LookAndFeel& look, int x, int y, int w, int h, double value, float scale, bool caching)
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // With a range of 0 to 1 the value equals its proportion, so `value` can also be passed on
        // as the slider position.
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        const auto angles = slider.getRotaryParameters();
        look.knobCapCache().setCaching (caching);
        auto image = render (x + w + 4, y + h + 4, scale, look.findColour (juce::ResizableWindow::backgroundColourId),
                             [&] (juce::Graphics& g) {
                                 look.drawRotarySlider (g, x, y, w, h, (float) value, angles.startAngleRadians,
                                                        angles.endAngleRadians, slider);
                             });
        look.knobCapCache().setCaching (true);
        return image;
    }
};

TEST_F (KnobCapFixture, CachedKnobLooksLikeTheLayersDrawnOneByOne)
{
    struct Size { int x, y, w, h; };
    const Size sizes[] { { 0, 0, 84, 84 }, { 0, 0, 24, 24 }, { 3, 1, 85, 61 }, { 2, 2, 151, 150 } };

    for (auto skinKind : { halvoui::SkinKind::dark, halvoui::SkinKind::bright })
    {
        halvoui::setSkin (skinKind);
        halvoui::LookAndFeel look;
        for (float scale : { 1.0f, 2.0f })
            for (const auto& s : sizes)
                for (double value : { 0.0, 0.37, 1.0 })
                {
                    const auto direct = knob (look, s.x, s.y, s.w, s.h, value, scale, false);
                    // Read after the direct draw, so only the cached draw is counted. The count
                    // check below needs 0.0 to be the first value of the innermost loop, since
                    // that draw is the one that fills the cache.
                    const int before = look.knobCapCache().imagesRendered();
                    const auto cached = knob (look, s.x, s.y, s.w, s.h, value, scale, true);
                    const auto d = compare (direct, cached);
                    const auto where = juce::String::formatted ("skin %d, scale %.1f, %d x %d at (%d, %d), value %.2f",
                                                                halvoui::storedNumber (skinKind), scale, s.w, s.h, s.x, s.y, value);
                    EXPECT_LE (d.largest, 1) << where << ": at most one step where the blending order changed";
                    // For the 84 x 84 knob at scale 1 the canvas is 88 x 88, so fewer than 774 of
                    // its 7744 pixels may differ.
                    EXPECT_LT (d.pixels, direct.getWidth() * direct.getHeight() / 10) << where;
                    // One image per size, scale and position: later values reuse it.
                    EXPECT_EQ (look.knobCapCache().imagesRendered() - before, value == 0.0 ? 1 : 0) << where;
                }
    }
}

// The cap alone, through the cache and directly, over a colour from the
// middle of the knob's body, where it is always drawn.
struct CapCase
{
    juce::Point<float> centre;
    float rc;
    float scale;
    halvoui::KnobCapLook look;
};

Difference capAgainstLayers (halvoui::KnobCapCache& cache, const CapCase& c)
{
    const auto body = juce::Colour (0xff202124);
    const auto direct = render (120, 120, c.scale, body, [&] (juce::Graphics& g) { halvoui::drawKnobCap (g, c.centre, c.rc, c.look); });
    const auto cached = render (120, 120, c.scale, body, [&] (juce::Graphics& g) {
        // JUCE draws images with the opacity of the current colour. A cache that did not set its
        // own would paint the cap at 13/255, about 5 %.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));  // what the knob left set before its cap
        cache.draw (g, c.centre, c.rc, c.look);
    });
    return compare (direct, cached);
}

TEST_F (KnobCapFixture, ImageIsRebuiltWhenSizeColoursScaleOrPositionChangeAndNeverPaintedStale)
{
    halvoui::KnobCapCache cache;
    halvoui::KnobCapLook reddish;
    reddish.top = juce::Colour (0xffa03020);
    reddish.innerRing = juce::Colours::yellow.withAlpha ((juce::uint8) 0x40);

    struct Step { CapCase cap; int newImages; const char* what; };
    // The steps share one cache and depend on their order. Five images have been rendered when the
    // first cap returns, so the cache must keep at least five.
    const Step steps[] {
        { { { 40, 40 }, 25, 1, {} }, 1, "first draw renders" },
        { { { 40, 40 }, 25, 1, {} }, 0, "same again: reused" },
        { { { 60, 50 }, 25, 1, {} }, 0, "moved by whole pixels: reused" },
        { { { 40, 40 }, 30, 1, {} }, 1, "new size" },
        { { { 40, 40 }, 25, 1, reddish }, 1, "new colours" },
        { { { 40, 40 }, 25, 2, {} }, 1, "new scale" },
        { { { 40.5f, 40.25f }, 25, 1, {} }, 1, "new position within a pixel" },
        { { { 40, 40 }, 25, 1, {} }, 0, "the first one is still kept" },
        { { { 40, 40 }, 25, 1.5f, {} }, 0, "a fractional scale is drawn layer by layer" },
    };
    for (const auto& s : steps)
    {
        const int before = cache.imagesRendered();
        const auto d = capAgainstLayers (cache, s.cap);
        // At 1.5 both passes draw the same layers directly, so not even one step of rounding is
        // allowed.
        EXPECT_LE (d.largest, s.cap.scale == 1.5f ? 0 : 1) << s.what;
        EXPECT_EQ (cache.imagesRendered() - before, s.newImages) << s.what;
    }

    // More sizes than are kept: the oldest goes and is rendered again when it comes back.
    for (int i = 0; i < 10; ++i)
        EXPECT_LE (capAgainstLayers (cache, { { 50, 50 }, 10.0f + (float) i, 1, {} }).largest, 1) << i;
    // Size 10 was followed by nine other sizes. One new image here means that these pushed it out,
    // so the cache keeps fewer than ten.
    const int before = cache.imagesRendered();
    EXPECT_LE (capAgainstLayers (cache, { { 50, 50 }, 10.0f, 1, {} }).largest, 1);
    EXPECT_EQ (cache.imagesRendered() - before, 1) << "evicted and rebuilt";
}
} // namespace
