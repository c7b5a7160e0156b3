/*
 * Checks the look in layers, from plain numbers to painted pixels. The geometry functions and the
 * bars of the mark are compared with worked values and need no look-and-feel. The fixture tests
 * start from the Dark skin: one follows the colour table through each skin change, the others
 * paint the mark, buttons and a knob and sample single pixels. The knob test takes its sample
 * points from the same geometry functions that the earlier tests pin down, so a geometry failure
 * should be looked at first.
 */
#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/LookAndFeel.h"
#include "halvoui/LookGeometry.h"
#include "halvoui/Mark.h"
#include "halvoui/Skin.h"
#include "halvoui/SkinChange.h"

#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace geometry = halvoui::geometry;
using juce::MathConstants;

using ui_test::distance;
using ui_test::snapshot;

using MakerLookFixture = ui_test::DarkLookTest;

// The button values fit (h - 1) / 2 with a limit of 8: height 12 gives 5.5, and both 17 and 30
// give 8. The flat values fit 0.3 x (h - 1), limited to 8, or to 6 when compact: height 20 gives
// 5.7, and 40 would give 11.7 and is cut to the limit.
TEST (LookGeometry, ButtonCorners)
{
    struct Case { float h, corner; };
    for (const auto& c : { Case { 12, 5.5f }, Case { 17, 8 }, Case { 30, 8 }, Case { 2, 0.5f } })
        EXPECT_FLOAT_EQ (geometry::buttonCorner (c.h), c.corner) << c.h;

    struct Flat { float h; bool compact; float corner; };
    for (const auto& c : { Flat { 20, true, 5.7f }, Flat { 40, false, 8 }, Flat { 40, true, 6 }, Flat { 11, false, 3 } })
        EXPECT_NEAR (geometry::flatCorner (c.h, c.compact), c.corner, 1.0e-5f) << c.h;

    // The body is inset by half a pixel on each side, so a plain subtraction would make an empty
    // button -1 wide.
    EXPECT_EQ (geometry::buttonBody (0, 0), juce::Rectangle<float> (0.5f, 0.5f, 0, 0)) << "never negative";
}

TEST (LookGeometry, FaderCaps)
{
    using R = juce::Rectangle<float>;
    // `p` runs from the bottom (0) to the top (1), and the cap is centred on that point. At either
    // end half of it hangs over the track: a 36 px cap at full travel starts at y = -18, and an 18
    // px cap at zero starts at 100 - 9 = 91.
    struct Case { float width, height, p; R cap; const char* why; };
    const Case cases[] {
        { 20, 100, 0.5f, { 1, 38, 18, 24 }, "20 wide: an 18 x 24 cap" },
        { 60, 200, 1.0f, { 17, -18, 26, 36 }, "26 x 36 at most; at the top at full travel" },
        { 10, 100, 0.0f, { 1, 91, 8, 18 }, "never less than 18 high; at the bottom at zero" },
    };
    for (const auto& c : cases)
    {
        const auto f = geometry::faderCap (0, 0, c.width, c.height, c.p);
        EXPECT_EQ (f.cap, c.cap) << c.why;
        EXPECT_FLOAT_EQ (f.centreY, (1.0f - c.p) * c.height) << c.why;
    }

    // The cap here is 18 wide and starts at x = 1, so the marker starts at 4 and is 12 wide. It is
    // 3 high and centred on y = 50, hence 48.5.
    const auto marker = geometry::sendMarker (0, 0, 20, 100, 0.5f);
    EXPECT_EQ (marker, R (4, 48.5f, 12, 3)) << "across the cap, three pixels in from each side";
}

TEST (LookGeometry, HorizontalFillOrigin)
{
    // When the range crosses zero the fill lies between `zero` and `p`, whichever comes first. For
    // p = 0.25 it must come back as 25 to 50, with start and end swapped into rising order.
    struct Case { float p; bool crosses; float zero; float from, to; const char* why; };
    const Case cases[] {
        { 0.75f, true, 0.5f, 50, 75, "-1..+1: from the middle to the right" },
        { 0.25f, true, 0.5f, 25, 50, "-1..+1: from the middle to the left" },
        { 0.75f, false, 0, 0, 75, "0..1: from the left end" },
        { 0.0f, false, 0, 0, 0, "at the minimum: nothing lit" },
    };
    for (const auto& c : cases)
    {
        const auto fill = geometry::horizontalFill (0, 100, c.p, c.crosses, c.zero);
        EXPECT_FLOAT_EQ (fill.getStart(), c.from) << c.why;
        EXPECT_FLOAT_EQ (fill.getEnd(), c.to) << c.why;
    }
}

TEST (LookGeometry, KnobScaleDots)
{
    const auto k = geometry::knob (0, 0, 84, 84);
    // The ring lies 4 px inside the edge: 84 / 2 - 4 = 38.
    EXPECT_FLOAT_EQ (k.ringRadius, 38.0f);
    EXPECT_FLOAT_EQ (k.radius, 0.37f * 80.0f);
    EXPECT_FLOAT_EQ (k.scale, 1.0f);
    // The dot scale does not follow the size in proportion: 20 px is under a quarter of 84 and 200
    // px more than twice it, yet the scales are 0.6 and 1.3.
    EXPECT_FLOAT_EQ (geometry::knob (0, 0, 20, 20).scale, 0.6f) << "small knobs keep readable dots";
    EXPECT_FLOAT_EQ (geometry::knob (0, 0, 200, 200).scale, 1.3f);

    // JUCE measures rotary angles clockwise from straight up, so this is -135 to +135 degrees.
    // Eleven dots over 270 degrees stand 27 degrees apart.
    const float start = -0.75f * MathConstants<float>::pi, end = 0.75f * MathConstants<float>::pi;
    // Turns the dots into a string with one character per dot, so that a failure prints the whole
    // pattern instead of a single index.
    const auto lit = [&] (float p, bool bipolar, bool enabled) {
        juce::String pattern;
        for (const auto& dot : geometry::scaleDots (k, start, end, p, bipolar, enabled))
            pattern << (dot.lit ? "o" : ".");
        return pattern;
    };

    struct Case { float p; bool bipolar, enabled; const char* pattern; const char* why; };
    // Dot i stands for the proportion i / 10. A plain scale lights dots 0 up to the value, a
    // bipolar one those between dot 5 and the value: 0.8 lights 5 to 8 and 0.2 lights 2 to 5. The
    // tolerance lets 0.2995 still light dot 3, so a value just short of a mark does not leave it
    // dark.
    const Case cases[] {
        { 0.0f, false, true, "o..........", "at the minimum only the first dot" },
        { 0.3f, false, true, "oooo.......", "up to the value" },
        { 0.2995f, false, true, "oooo.......", "within the tolerance" },
        { 1.0f, false, true, "ooooooooooo", "all at the maximum" },
        { 0.5f, true, true, ".....o.....", "bipolar at the centre: only the middle dot" },
        { 0.8f, true, true, ".....oooo..", "bipolar: from the centre up" },
        { 0.2f, true, true, "..oooo.....", "bipolar: from the centre down" },
        { 1.0f, false, false, "...........", "disabled: none" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lit (c.p, c.bipolar, c.enabled), juce::String (c.pattern)) << c.why;

    // The larger diameter marks the reference points. The first dot has it here, while the middle
    // one has it only on a bipolar scale. At scale 1 the sizes are 4.2 and 3.0.
    const auto dots = geometry::scaleDots (k, start, end, 0.0f, true, true);
    EXPECT_FLOAT_EQ (dots[0].diameter, 4.2f);
    EXPECT_FLOAT_EQ (dots[5].diameter, 4.2f) << "a bipolar knob marks its centre";
    EXPECT_FLOAT_EQ (dots[3].diameter, 3.0f);
    EXPECT_FLOAT_EQ (geometry::scaleDots (k, start, end, 0.0f, false, true)[5].diameter, 3.0f);

    // The dots sit on the ring from the start angle to the end angle.
    EXPECT_NEAR (dots[5].centre.x, 42.0f, 1.0e-4f);
    EXPECT_NEAR (dots[5].centre.y, 42.0f - 38.0f, 1.0e-4f) << "the middle dot is straight up";
    EXPECT_NEAR (dots[0].centre.x, 42.0f + 38.0f * std::sin (start), 1.0e-4f);
    EXPECT_GT (dots[0].centre.y, 42.0f) << "the first dot is below the centre, at the left";
}

TEST (LookGeometry, ToggleBoxAndScrollThumb)
{
    // The box is at most 16 px and centred in the height: 24 leaves 4 above it. A height of 14
    // gives a 10 px box with 2 px above and below.
    EXPECT_EQ (geometry::toggleBox (24), juce::Rectangle<float> (2, 4, 16, 16));
    EXPECT_EQ (geometry::toggleBox (14), juce::Rectangle<float> (2, 2, 10, 10));
    // The thumb keeps 2 px clear on each side across the bar (10 - 4 = 6) and takes its start and
    // length along the bar unchanged. The flag swaps the two axes.
    EXPECT_EQ (geometry::scrollThumb (0, 0, 10, 200, true, 40, 60), juce::Rectangle<float> (2, 40, 6, 60));
    EXPECT_EQ (geometry::scrollThumb (0, 0, 200, 10, false, 40, 60), juce::Rectangle<float> (40, 2, 60, 6));
}

TEST (Mark, BarsIn24Pixels)
{
    const auto bars = halvoui::markBars ({ 0, 0, 24, 24 });
    const float xs[] { 5, 9, 13, 17 }, heights[] { 4.2f, 10.8f, 6.6f, 3.0f };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (bars[i].getX(), xs[i]) << i;
        EXPECT_FLOAT_EQ (bars[i].getWidth(), 2.0f) << i;
        EXPECT_NEAR (bars[i].getHeight(), heights[i], 1.0e-5f) << i;
        EXPECT_FLOAT_EQ (bars[i].getCentreY(), 12.0f) << "centred " << i;
    }

    // The area's origin is added after scaling by 48 / 24 = 2: the second bar goes from x = 9 to
    // 10 + 18, and its height from 10.8 to 21.6.
    const auto doubled = halvoui::markBars ({ 10, 20, 48, 48 });
    EXPECT_FLOAT_EQ (doubled[1].getX(), 10 + 18.0f);
    EXPECT_NEAR (doubled[1].getHeight(), 21.6f, 1.0e-4f);
}

TEST_F (MakerLookFixture, MarkIsGoldWithInkBars)
{
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    {
        // The inner scope ends the Graphics before pixels are read, so that its drawing is
        // finished by then.
        juce::Graphics g (image);
        halvoui::drawMark (g, { 0, 0, 48, 48 });
    }
    EXPECT_LE (distance (image.getPixelAt (19, 24), halvoui::colours::ink), 6) << "the tall bar at 18..22";
    // At 48 px the first bar covers x 10 to 14 and the second 18 to 22, so x = 14 is the first
    // pixel of the gap between them.
    EXPECT_GT (image.getPixelAt (14, 24).getBrightness(), 0.6f) << "gold between the bars";
    EXPECT_GT (image.getPixelAt (24, 3).getBrightness(), image.getPixelAt (24, 44).getBrightness()) << "light at the top";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
}

// The ids the maker's look sets. Expected colours are not copied from the
// code: each id's colour under a skin must be that skin's image of its Dark
// colour, read from the look-and-feel itself.
const int makerColourIds[] {
    // Two ids are left out because they do not follow the mapping rule and are checked apart: the
    // text on a lit button, which stays ink, and the text editor background, which has its own
    // colour under Bright.
    juce::ResizableWindow::backgroundColourId, juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
    juce::TextButton::textColourOffId, juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId,
    juce::ComboBox::outlineColourId, juce::ComboBox::arrowColourId, juce::PopupMenu::backgroundColourId,
    juce::PopupMenu::textColourId, juce::PopupMenu::headerTextColourId, juce::PopupMenu::highlightedBackgroundColourId,
    juce::PopupMenu::highlightedTextColourId, juce::Label::textColourId, juce::ListBox::backgroundColourId,
    juce::ListBox::textColourId, juce::TextEditor::textColourId, juce::TextEditor::outlineColourId,
    juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId, juce::AlertWindow::backgroundColourId,
    juce::AlertWindow::textColourId, juce::AlertWindow::outlineColourId, juce::ScrollBar::thumbColourId,
    juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId, juce::ToggleButton::tickDisabledColourId,
    juce::Slider::thumbColourId, juce::Slider::trackColourId, juce::Slider::backgroundColourId,
    juce::Slider::textBoxTextColourId, juce::Slider::textBoxOutlineColourId, juce::GroupComponent::textColourId,
    juce::GroupComponent::outlineColourId, juce::TooltipWindow::backgroundColourId, juce::TooltipWindow::textColourId,
    juce::TooltipWindow::outlineColourId, juce::CaretComponent::caretColourId, juce::Label::backgroundWhenEditingColourId,
    juce::Label::textWhenEditingColourId, juce::Label::outlineWhenEditingColourId,
};

TEST_F (MakerLookFixture, ColourTablesBeforeAndAfterChangeSkin)
{
    halvoui::LookAndFeel lookAndFeel;
    namespace base = halvoui::colours::base;

    // Read before the first skin change. The expected colours below are mapped from these Dark
    // values, so the fixture's Dark skin must still be active here.
    std::vector<juce::Colour> dark;
    for (int id : makerColourIds)
        dark.push_back (lookAndFeel.findColour (id));

    // Spot checks of the Dark table against the palette as designed.
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), base::bg1);
    // The palette's gold with its alpha byte replaced by 0x59, which is 89/255 or about 35 %.
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::highlightColourId).getARGB(), (base::gold & 0x00ffffffu) | 0x59000000u);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff2a2416u);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff0b0b0au);

    // The skins are applied one after another to the same look. Each result must equal the mapping
    // of the Dark colour, so a change that mapped the previous skin's colours again would fail.
    // Dark comes last to show that the table returns to its start.
    for (auto kind : { halvoui::SkinKind::bright, halvoui::SkinKind::grey, halvoui::SkinKind::slate, halvoui::SkinKind::black, halvoui::SkinKind::dark })
    {
        halvoui::changeSkin (kind, lookAndFeel);
        for (size_t i = 0; i < dark.size(); ++i)
        {
            // The highlight is gold at a fixed alpha: the skin maps gold, then the alpha is set.
            const auto expected = makerColourIds[i] == juce::TextEditor::highlightColourId
                                    ? halvoui::skinFor (kind, juce::Colour (base::gold)).withAlpha ((juce::uint8) 0x59)
                                    : halvoui::skinFor (kind, dark[i]);
            EXPECT_EQ (lookAndFeel.findColour (makerColourIds[i]), expected) << "id " << juce::String::toHexString (makerColourIds[i]) << " under skin " << halvoui::storedNumber (kind);
        }

        EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::textColourOnId).getARGB(), base::ink) << "ink on gold never changes";
        EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId),
                   kind == halvoui::SkinKind::bright ? juce::Colour (0xfff4f4f4) : halvoui::skinFor (kind, juce::Colour (0xff0b0b0a)))
            << "editors are white under Bright, unskinned";
    }
}

TEST_F (MakerLookFixture, DisabledPrimaryButtonIsGoldUnderAVeil)
{
    halvoui::LookAndFeel lookAndFeel;
    juce::TextButton button ("Go");
    button.getProperties().set (halvoui::LookAndFeel::primary, true);

    const auto enabled = snapshot (button, lookAndFeel, 80, 30);
    button.setEnabled (false);
    const auto disabled = snapshot (button, lookAndFeel, 80, 30);

    // Away from the text, at the height where the gradient passes skin(0xffddb066).
    const auto plain = enabled.getPixelAt (8, 14), veiled = disabled.getPixelAt (8, 14);
    EXPECT_GT (plain.getRed(), 180) << "gold body";
    // The expected colour is worked out from the enabled button's own pixel, so the test does not
    // need the exact gradient. 0x8c is 140/255, so about 55 % of the result is bg1.
    const auto expected = plain.overlaidWith (halvoui::colours::bg1.withAlpha ((juce::uint8) 0x8c));
    EXPECT_LE (distance (veiled, expected), 6) << "the bg1 veil at 0x8c over the same gold";

    // A button that is neither primary nor on draws the dark body.
    juce::TextButton dark ("Go");
    EXPECT_LT (snapshot (dark, lookAndFeel, 80, 30).getPixelAt (8, 14).getBrightness(), 0.25f);
}

TEST_F (MakerLookFixture, KnobLightsItsScaleUpToTheValue)
{
    halvoui::LookAndFeel lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    const auto params = knob.getRotaryParameters();
    const auto k = geometry::knob (0, 0, 84, 84);

    // Only the dot centres are used, so the proportion and flags passed to scaleDots do not matter
    // here. floor() picks the pixel that contains the centre.
    const auto brightnessAt = [&] (const juce::Image& image, int dot) {
        const auto dots = geometry::scaleDots (k, params.startAngleRadians, params.endAngleRadians, 0.0f, false, true);
        return image.getPixelAt ((int) std::floor (dots[(size_t) dot].centre.x), (int) std::floor (dots[(size_t) dot].centre.y)).getBrightness();
    };

    knob.setValue (0.0);
    const auto atMinimum = snapshot (knob, lookAndFeel, 84, 84);
    EXPECT_GT (brightnessAt (atMinimum, 0), 0.75f) << "first dot lit";
    EXPECT_LT (brightnessAt (atMinimum, 1), 0.5f) << "second dot unlit";
    EXPECT_LT (brightnessAt (atMinimum, 10), 0.5f);

    // An enabled knob at its maximum would light dot 10, so a dark dot here can only come from the
    // disabled state.
    knob.setValue (1.0);
    knob.setEnabled (false);
    const auto disabled = snapshot (knob, lookAndFeel, 84, 84);
    EXPECT_LT (brightnessAt (disabled, 10), 0.5f) << "a disabled knob lights none";
}
} // namespace
