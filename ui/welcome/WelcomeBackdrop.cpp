#include "ui/welcome/WelcomeBackdrop.h"

#include "halvoui/Colours.h"

#include <cmath>

namespace cindral::welcome
{
namespace
{
    juce::Colour withAlpha (juce::Colour c, double a)
    {
        return c.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0, 1.0, a) * 255.0));
    }

} // namespace

double Backdrop::hash (double n)
{
    const double x = std::sin (12.9898 * n) * 43758.5453;
    return x - std::floor (x);
}

void Backdrop::makeImages (int w2, int h2, float W, float H)
{
    namespace c = halvoui::colours;
    composite = juce::Image (juce::Image::ARGB, w2, h2, false);
    base = juce::Image (juce::Image::ARGB, w2, h2, true);
    vignette = juce::Image (juce::Image::ARGB, w2, h2, true);
    ++builds;
    drawnPhase = -1.0f;

    {
        juce::Graphics g (base);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        g.fillAll (c::obsidian);
        juce::ColourGradient grad (juce::Colour (0xff1f1b15), W / 2, 0, c::obsidian, W / 2 + 0.62f * juce::jmax (W, H), 0, true);
        grad.addColour (0.62, juce::Colour (0xff0d0c0b));
        g.setGradientFill (grad);
        g.fillRect (0.0f, 0.0f, W, H);
    }
    {
        juce::Graphics g (vignette);
        g.addTransform (juce::AffineTransform::scale (0.5f));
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
    juce::Graphics g (composite);
    g.drawImageAt (base, 0, 0);
    g.addTransform (juce::AffineTransform::scale (0.5f));

    const float D = 0.8f * W;
    if (D > 0.0f)
    {
        const double a = ((std::sin (juce::MathConstants<double>::twoPi * t / 6.0) * 0.5 + 0.5) * 0.3 + 0.5) * 0.11;
        const juce::Point<float> centre (W / 2, H + 30);
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (1.0f, 220.0f / D, centre.x, centre.y));
        juce::ColourGradient grad (withAlpha (c::gold, a), centre, c::gold.withAlpha ((juce::uint8) 0),
                                   centre.translated (D / 2, 0), true);
        g.setGradientFill (grad);
        g.fillEllipse (centre.x - D / 2, centre.y - D / 2, D, D);
    }
    g.addTransform (juce::AffineTransform::scale (2.0f));
    g.drawImageAt (vignette, 0, 0);
}

void Backdrop::paint (juce::Graphics& g, int width, int height, float t)
{
    namespace c = halvoui::colours;
    const float W = (float) width, H = (float) height;
    const int w2 = juce::jmax (1, (width + 1) / 2), h2 = juce::jmax (1, (height + 1) / 2);

    if (! composite.isValid() || composite.getWidth() != w2 || composite.getHeight() != h2)
        makeImages (w2, h2, W, H);
    if (std::abs (t - drawnPhase) > 0.0001f)
        renderComposite (W, H, t);

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (composite, juce::Rectangle<float> (0, 0, W, H));
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < 70; ++i)
    {
        const float x = (float) (hash (i + 1) * W), y = (float) (hash (i + 101) * H);
        const double p = hash (i + 301) * 4 + 2.5, o = hash (i + 401) * 6;
        const double v = std::sin (twoPi * (o + t) / p) * 0.5 + 0.5;
        const double a = 0.3 * v + 0.25;
        const float s = (float) (0.2 * v + 0.8);
        const bool large = i % 9 == 0;
        const float size = large ? 3.0f : (float) (std::round (hash (i + 201) * 1.4) + 1);
        const float halo = large ? 5.0f : 2.0f;
        const auto colour = i % 5 == 0 ? juce::Colour (0xff9fe9cf) : c::goldLight;
        const float hd = 2 * halo + size * s, dd = size * s;
        g.setColour (withAlpha (colour, 0.25 * a));
        g.fillEllipse (x - hd / 2, y - hd / 2, hd, hd);
        g.setColour (withAlpha (colour, a));
        g.fillEllipse (x - dd / 2, y - dd / 2, dd, dd);
    }

    for (int i = 0; i < 24; ++i)
    {
        const double q = std::fmod (0.53 * i + t, 11.0) / 11.0;
        const double f = q < 0.15 ? q / 0.15 : 1.0 - (q - 0.15) / 0.85;
        const double a = 0.6 * f;
        const auto colour = i % 4 == 0 ? c::halvo : c::goldText;
        const float x = (float) ((((61 * i) % 100) / 118.0 + 0.08) * W);
        const float y = (float) (H + 10 - 0.75 * H * q);
        const float r = (float) (i % 3 + 2);
        g.setColour (withAlpha (colour, 0.16 * a));
        g.fillEllipse (x - 1.5f * r, y - 1.5f * r, 4 * r, 4 * r);
        g.setColour (withAlpha (colour, a));
        g.fillEllipse (x, y, r, r);
    }
}
} // namespace cindral::welcome
