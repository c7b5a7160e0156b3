// Sliders of the maker's look-and-feel: the fader cap with grip lines, the
// horizontal slider, and the knurled knob with its dotted scale. Both are
// drawn at the glided position, never at the position JUCE passes.

#include "halvoui/LookAndFeel.h"

#include "halvoui/Colours.h"
#include "halvoui/KnobCap.h"
#include "halvoui/LookGeometry.h"
#include "halvoui/Skin.h"
#include "halvoui/SliderMotion.h"

#include <array>
#include <cmath>

namespace halvoui
{
namespace
{
juce::Colour skinned (juce::uint32 literal) { return skin (juce::Colour (literal)); }

juce::Colour black (juce::uint8 alpha) { return skin (juce::Colours::black.withAlpha (alpha)); }

void drawFader (juce::Graphics& g, float x, float y, float width, float height, float p, juce::Colour capTop, bool enabled)
{
    const auto f = geometry::faderCap (x, y, width, height, p);
    const auto cap = f.cap;
    const float cx = f.centreX, cy = f.centreY, cw = cap.getWidth(), ch = cap.getHeight();

    g.setColour (skinned (0xff050505));
    g.fillRoundedRectangle (cx - 2.5f, y, 5.0f, height, 2.0f);
    g.setColour (colours::hair);
    g.drawLine (cx - 2.5f, y + height + 0.5f, cx + 2.5f, y + height + 0.5f, 1.0f);

    g.setColour (black (0xbf));
    g.fillRoundedRectangle (cap.getX() - 1.0f, cap.getY() + 3.0f, cw + 2.0f, ch + 2.0f, 5.0f);

    juce::ColourGradient body (skin (capTop), 0.0f, cap.getY(), skinned (0xff2b2925), 0.0f, cap.getBottom(), false);
    body.addColour (0.48, skinned (0xff2b2925));
    body.addColour (0.52, skinned (0xff1f1d1a));
    g.setGradientFill (body);
    g.fillRoundedRectangle (cap, 4.0f);
    g.setColour (skin (juce::Colours::black));
    g.drawRoundedRectangle (cap, 4.0f, 1.0f);

    g.setColour (skin (juce::Colours::white.withAlpha ((juce::uint8) 0x2e)));
    g.drawLine (cap.getX() + 4.0f, cap.getY() + 1.2f, cap.getRight() - 4.0f, cap.getY() + 1.2f, 1.0f);

    g.setColour (black (0x59));
    for (float k : { -0.25f, -0.17f, 0.17f, 0.25f })
        g.drawLine (cap.getX() + 5.0f, cy + k * ch, cap.getRight() - 5.0f, cy + k * ch, 1.0f);

    const auto mark = enabled ? colours::goldText : colours::text3;
    g.setColour (mark.withAlpha ((juce::uint8) 0x59));
    g.fillRect (cap.getX() + 2.5f, cy - 2.0f, cw - 5.0f, 4.0f);
    g.setColour (mark);
    g.fillRect (cap.getX() + 3.0f, cy - 1.0f, cw - 6.0f, 2.0f);
}

void drawHorizontal (juce::Graphics& g, float x, float y, float width, float height, float p,
                     juce::Colour capTop, bool enabled, juce::Slider& slider)
{
    const float cy = y + height / 2.0f;
    const float tx = x + p * width;
    const bool crossesZero = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    const float zero = crossesZero ? (float) slider.valueToProportionOfLength (0.0) : 0.0f;
    const auto fill = geometry::horizontalFill (x, width, p, crossesZero, zero);

    g.setColour (skinned (0xff050505));
    g.fillRoundedRectangle (x, cy - 2.0f, width, 4.0f, 2.0f);

    g.setColour (enabled ? colours::gold : colours::text3);
    g.fillRoundedRectangle (fill.getStart(), cy - 1.5f, fill.getLength(), 3.0f, 1.5f);

    g.setColour (black (0x99));
    g.fillEllipse (tx - 7.0f, cy - 5.5f, 14.0f, 14.0f);
    g.setGradientFill (juce::ColourGradient::vertical (skin (capTop), cy - 7.0f, skinned (0xff1f1d1a), cy + 7.0f));
    g.fillEllipse (tx - 7.0f, cy - 7.0f, 14.0f, 14.0f);
    g.setColour (skin (juce::Colours::black));
    g.drawEllipse (tx - 7.0f, cy - 7.0f, 14.0f, 14.0f, 1.0f);
    g.setColour (enabled ? colours::goldText : colours::text3);
    g.fillEllipse (tx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
}
} // namespace

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const bool enabled = slider.isEnabled();
    const bool active = enabled && (slider.isMouseOverOrDragging());
    const auto capTop = juce::Colour (active ? 0xff4f4b45 : 0xff47443e);

    if (style == juce::Slider::LinearVertical)
    {
        drawFader (g, (float) x, (float) y, (float) width, (float) height, shownProportion (slider), capTop, enabled);
        return;
    }
    if (style == juce::Slider::LinearHorizontal)
    {
        drawHorizontal (g, (float) x, (float) y, (float) width, (float) height, shownProportion (slider), capTop, enabled, slider);
        return;
    }

    // JUCE's own drawing, at the slider's current value across its own track.
    const float proportion = (float) slider.valueToProportionOfLength (slider.getValue());
    const bool vertical = slider.isVertical();
    const float position = vertical ? (float) y + (1.0f - proportion) * (float) height
                                    : (float) x + proportion * (float) width;
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, position, 0.0f, 0.0f, style, slider);
}

namespace
{
constexpr int bodyPoints = 216;
constexpr int lobes = 18;

/** sin and cos of the body's sample angles, and of eighteen times them (a
    lobe repeats every twelve samples): the knob is redrawn on every frame of
    a glide, and this leaves it no trigonometry per sample. */
struct BodyTable
{
    std::array<float, bodyPoints> sin {}, cos {}, lobeSin {}, lobeCos {};

    BodyTable()
    {
        for (int i = 0; i < bodyPoints; ++i)
        {
            const double theta = juce::MathConstants<double>::twoPi * i / bodyPoints;
            sin[(size_t) i] = (float) std::sin (theta);
            cos[(size_t) i] = (float) std::cos (theta);
            lobeSin[(size_t) i] = (float) std::sin (lobes * theta);
            lobeCos[(size_t) i] = (float) std::cos (lobes * theta);
        }
    }
};

const BodyTable& bodyTable()
{
    static const BodyTable table;
    return table;
}

/** The lobed body's outline moved `offset` px along its outward normal:
    filling it grown and shrunk by half a pixel draws the same 1 px outline
    as stroking it, at a fraction of a stroke's cost. */
juce::Path lobedBody (juce::Point<float> c, float r, float a, float offset)
{
    const auto& t = bodyTable();
    const float ca = std::cos (lobes * a), sa = std::sin (lobes * a);
    juce::Path body;
    body.preallocateSpace (3 * bodyPoints + 4);
    for (size_t i = 0; i < (size_t) bodyPoints; ++i)
    {
        // rho = r (1 + 0.045 cos (18 (theta - a))), and its derivative in theta.
        const float lobe = t.lobeCos[i] * ca + t.lobeSin[i] * sa;
        const float lobeTurn = t.lobeSin[i] * ca - t.lobeCos[i] * sa;
        const float rho = r * (1.0f + 0.045f * lobe);
        const float slope = -r * 0.045f * (float) lobes * lobeTurn;
        const float length = std::sqrt (rho * rho + slope * slope);
        // Radial and tangential parts of the outward normal (rho e_r - rho' e_theta) / length.
        const float radial = rho + offset * rho / length;
        const float along = -offset * slope / length;
        // onCircle's frame: e_r = (sin, -cos), e_theta = (cos, sin).
        const juce::Point<float> point { c.x + radial * t.sin[i] + along * t.cos[i],
                                         c.y - radial * t.cos[i] + along * t.sin[i] };
        if (i == 0)
            body.startNewSubPath (point);
        else
            body.lineTo (point);
    }
    body.closeSubPath();
    return body;
}

} // namespace

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    using juce::MathConstants;
    const float p = shownProportion (slider);
    const auto k = geometry::knob ((float) x, (float) y, (float) width, (float) height);
    const auto c = k.centre;
    const float r = k.radius;
    const float a = startAngle + p * (endAngle - startAngle);
    const bool enabled = slider.isEnabled();

    // The dots never overlap: one path per colour draws them all.
    const auto litColour = slider.isMouseOverOrDragging() ? skin (juce::Colours::white) : skinned (0xffe9e4d8);
    const auto unlitColour = skinned (0xff6a6c72);
    juce::Path litDots, unlitDots;
    for (const auto& dot : geometry::scaleDots (k, startAngle, endAngle, p, flag (slider, bipolar), enabled))
        (dot.lit ? litDots : unlitDots).addEllipse (juce::Rectangle<float> (dot.diameter, dot.diameter).withCentre (dot.centre));
    for (const auto& [dots, colour] : { std::pair { &litDots, litColour }, std::pair { &unlitDots, unlitColour } })
        if (! dots->isEmpty())
        {
            g.setColour (colour.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
            g.fillPath (*dots);
        }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (skinKind() == SkinKind::bright ? 0x40 : 0x8c)));
    g.fillEllipse (juce::Rectangle<float> (2.1f * r, 2.1f * r).withCentre ({ c.x, c.y + 0.12f * r }));

    // Eighteen lobes that turn with the value, outlined 1 px in black.
    g.setColour (juce::Colours::black);
    g.fillPath (lobedBody (c, r, a, 0.5f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b3c40), c.x - 0.6f * r, c.y - 0.8f * r,
                                             juce::Colour (0xff050506), c.x + 0.7f * r, c.y + 0.9f * r, false));
    g.fillPath (lobedBody (c, r, a, -0.5f));

    // The grooves: eighteen 1 px lines that never touch, filled as one path.
    juce::Path grooves;
    for (int i = 0; i < lobes; ++i)
    {
        const float angle = a + ((float) i + 0.5f) * MathConstants<float>::twoPi / (float) lobes;
        grooves.addLineSegment (juce::Line<float> (geometry::onCircle (c, angle, 0.8f * r), geometry::onCircle (c, angle, 0.98f * r)), 1.0f);
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    g.fillPath (grooves);

    capCache->draw (g, c, 0.78f * r, KnobCapLook {});

    const bool small = r <= 30.0f;
    juce::Path pointer;
    pointer.startNewSubPath (geometry::onCircle (c, a, 0.3f * r));
    pointer.lineTo (geometry::onCircle (c, a, 0.97f * r));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.strokePath (pointer, juce::PathStrokeType (small ? 3.2f : 4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (enabled ? 0xfff2efe8 : 0xff8b8d92));
    g.strokePath (pointer, juce::PathStrokeType (small ? 1.8f : 2.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

int LookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return 10;
}
} // namespace halvoui
