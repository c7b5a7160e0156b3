/*
 * Checks the product's look by asking it for fonts, colours and slider sizes, and by drawing real
 * JUCE buttons and sliders into images and reading single pixels. Properties set on a component,
 * such as compact, primaryButton or sendMode, select the variant the look draws. Pixels are
 * compared by distance with a small tolerance and taken away from text and edges unless the text
 * or edge is what is tested. The theme has to be started before a look is made, and each test
 * begins and ends in the dark skin.
 */
#include "ui/CindralLookAndFeel.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/LookGeometry.h"
#include "halvoui/Skin.h"
#include "halvoui/SkinChange.h"
#include "ui/Theme.h"

#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class ProductLookFixture : public ::testing::Test
{
protected:
    void SetUp() override { cindral::theme::startUp(); }
    // The skin is set globally and not per look, so it is put back here; a test that stopped in
    // the bright skin would otherwise change the colours the next one expects.
    void TearDown() override { halvoui::setSkin (halvoui::SkinKind::dark); }
};

TEST_F (ProductLookFixture, TextButtonFontSizes)
{
    cindral::CindralLookAndFeel lookAndFeel;
    const auto semiBold = halvoui::typefaceFor (halvoui::FontKind::semiBold).get();
    const auto medium = halvoui::typefaceFor (halvoui::FontKind::medium).get();

    struct Case { bool primary, compact, small; int height; juce::Typeface* face; float size; };
    // The ordinary sizes fit 0.36 times the height plus 1, held between 11 and 13.5. Height 30
    // gives 11.8; 40 gives 15.4 and is capped; 25 gives 10 and is raised. Compact or small text is
    // 9.5 whatever the height, as the rows with 40, 30 and 12 show.
    const Case cases[] {
        { true, true, false, 40, medium, 9.5f },     // compact wins over primary
        { false, false, true, 30, medium, 9.5f },
        { false, true, true, 12, medium, 9.5f },
        { true, false, false, 40, semiBold, 13.5f },  // 15.4 capped
        { true, false, false, 20, semiBold, 11.0f },  // 8.2 raised
        { false, false, false, 30, medium, 11.8f },
        { false, false, false, 25, medium, 11.0f },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        // primaryButton is set in each case, true or false, while the other two are set only when
        // true. This covers both an explicit false and a property that isn't there at all.
        button.getProperties().set (cindral::CindralLookAndFeel::primaryButton, c.primary);
        if (c.compact)
            button.getProperties().set (cindral::CindralLookAndFeel::compact, true);
        if (c.small)
            button.getProperties().set (cindral::CindralLookAndFeel::smallFont, true);

        const auto f = lookAndFeel.getTextButtonFont (button, c.height);
        EXPECT_NEAR (f.getHeight(), c.size, 1.0e-5f) << c.height;
        // Comparing typeface pointers tells semi-bold from medium even where the sizes are equal,
        // as in the two 11.0 rows.
        EXPECT_EQ (f.getTypefacePtr().get(), c.face) << c.height;
    }

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 12.5f);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefacePtr().get(), medium);
}

TEST_F (ProductLookFixture, ColourIdsFollowTheThemeAcrossSkins)
{
    cindral::CindralLookAndFeel lookAndFeel;
    namespace c = cindral::theme::colour;

    // The theme colours are read each time the lambda runs, so after a skin change both sides must
    // have moved together. A look that kept its old colour ids would fail here.
    const auto check = [&] (const char* when) {
        EXPECT_EQ (lookAndFeel.findColour (juce::ListBox::backgroundColourId), c::well) << when;
        EXPECT_EQ (lookAndFeel.findColour (juce::ProgressBar::foregroundColourId), c::brass) << when;
        EXPECT_EQ (lookAndFeel.findColour (juce::TableHeaderComponent::backgroundColourId), c::strip) << when;
        EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::backgroundColourId), halvoui::skin (juce::Colour (0xff1c1b19))) << when;
        EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), c::brass) << when;
    };

    check ("Dark");
    halvoui::changeSkin (halvoui::SkinKind::bright, lookAndFeel);
    check ("Bright");
    // The check above would also pass if theme and look both stayed dark, so one colour is pinned
    // to a fixed value for each skin.
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xfff4f4f4u);
    // Going back to dark shows that a change can be undone completely and that bright values don't
    // linger in the look.
    halvoui::changeSkin (halvoui::SkinKind::dark, lookAndFeel);
    check ("Dark again");
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff0b0b0au);
}

TEST_F (ProductLookFixture, SliderThumbRadii)
{
    cindral::CindralLookAndFeel lookAndFeel;
    using S = juce::Slider;
    struct Case { S::SliderStyle style; int radius; };
    // The radius depends only on the direction of the style: 21 for the vertical ones, 14 for the
    // horizontal ones and 8 for rotary and button styles, which have no fader cap.
    const Case cases[] {
        { S::LinearVertical, 21 }, { S::LinearBarVertical, 21 }, { S::TwoValueVertical, 21 }, { S::ThreeValueVertical, 21 },
        { S::LinearHorizontal, 14 }, { S::LinearBar, 14 }, { S::TwoValueHorizontal, 14 }, { S::ThreeValueHorizontal, 14 },
        { S::Rotary, 8 }, { S::RotaryHorizontalVerticalDrag, 8 }, { S::IncDecButtons, 8 },
    };
    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        EXPECT_EQ (lookAndFeel.getSliderThumbRadius (slider), c.radius) << (int) c.style;
    }

    // The base look is asked as well, to show that the 21 for a vertical slider comes from the
    // product's own override.
    halvoui::LookAndFeel maker;
    juce::Slider fader (S::LinearVertical, juce::Slider::NoTextBox);
    EXPECT_EQ (maker.getSliderThumbRadius (fader), 10) << "the maker's look uses 10 for every slider";
}

using ui_test::distance;
using ui_test::snapshot;

TEST_F (ProductLookFixture, CompactButtonsAreFlatWithAnOutline)
{
    cindral::CindralLookAndFeel lookAndFeel;
    const juce::Colour body (0xff505050), text (0xffe0e0e0);  // grey: JUCE passes the colour with its saturation scaled

    juce::TextButton compact ("M");
    compact.getProperties().set (cindral::CindralLookAndFeel::compact, true);
    compact.setColour (juce::TextButton::buttonColourId, body);
    compact.setColour (juce::TextButton::textColourOffId, text);
    const auto image = snapshot (compact, lookAndFeel, 60, 20);

    // The two points lie at the same x, ten rows apart and left of the centred letter, so a
    // vertical gradient would give them different colours.
    EXPECT_LE (distance (image.getPixelAt (10, 14), body), 4) << "flat: one colour, no gradient";
    EXPECT_LE (distance (image.getPixelAt (10, 4), body), 4);
    // Row 0 is the outline and row 1 is already body. Testing both tells a one-pixel outline from
    // a highlight drawn just below the edge.
    const auto edge = image.getPixelAt (30, 0);
    EXPECT_GT (edge.getBrightness(), body.getBrightness() + 0.05f) << "the outline in the text colour, not a top light";
    EXPECT_LE (distance (image.getPixelAt (30, 1), body), 4) << "nothing at the top light's row";

    // The same body colour without the compact property is the counter-check: here row 1 must be
    // brighter than the body, while the middle is still plain.
    juce::TextButton flat ("Mute");
    flat.setColour (juce::TextButton::buttonColourId, body);
    const auto flatImage = snapshot (flat, lookAndFeel, 60, 40);
    EXPECT_GT (flatImage.getPixelAt (30, 1).getBrightness(), body.getBrightness()) << "a non-compact flat button has its top light";
    EXPECT_LE (distance (flatImage.getPixelAt (30, 20), body), 4);
}

TEST_F (ProductLookFixture, SendModeDrawsABrassMarkerOnVerticalFadersOnly)
{
    cindral::CindralLookAndFeel lookAndFeel;

    // Draws a slider at its midpoint and returns one pixel from the cap's centre line. Value 0.5
    // on a range of 0 to 1 matches the 0.5f given to faderCap below; if one changes, the other
    // must too, or the pixel misses the cap.
    const auto markerPixel = [&] (juce::Slider::SliderStyle style, bool sendMode) {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5);
        slider.getProperties().set (cindral::CindralLookAndFeel::sendMode, sendMode);
        const auto image = snapshot (slider, lookAndFeel, 40, 200);

        // Where the cap's centre mark sits, a little left of the middle: the
        // track lies under the middle.
        const auto bounds = lookAndFeel.getSliderLayout (slider).sliderBounds;
        // The cap is worked out from the look's own slider layout and not from the 40 by 200
        // image, since the layout may inset the track. The sample is 5 pixels in from the cap's
        // left edge.
        const auto f = halvoui::geometry::faderCap ((float) bounds.getX(), (float) bounds.getY(),
                                                    (float) bounds.getWidth(), (float) bounds.getHeight(), 0.5f);
        return image.getPixelAt ((int) f.cap.getX() + 5, (int) f.centreY);
    };

    namespace colour = cindral::theme::colour;
    EXPECT_LE (distance (markerPixel (juce::Slider::LinearVertical, true), colour::brass), 6) << "brass bar across the cap";
    EXPECT_LE (distance (markerPixel (juce::Slider::LinearVertical, false), halvoui::colours::goldText), 6) << "only the gold centre mark";

    juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    horizontal.setRange (0.0, 1.0);
    horizontal.setValue (0.5);
    // The same slider is drawn twice with only the property changed, so any differing pixel would
    // come from sendMode.
    const auto without = snapshot (horizontal, lookAndFeel, 200, 30);
    horizontal.getProperties().set (cindral::CindralLookAndFeel::sendMode, true);
    const auto with = snapshot (horizontal, lookAndFeel, 200, 30);
    int differing = 0;
    // Each comparison adds 0 or 1, so the sum is the number of pixels that differ out of 6000.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            differing += without.getPixelAt (x, y) != with.getPixelAt (x, y);
    EXPECT_EQ (differing, 0) << "a horizontal slider ignores sendMode";
}

TEST_F (ProductLookFixture, PrimaryCompactButtonDrawsBrassDarkTextOnItsOwnColour)
{
    cindral::CindralLookAndFeel lookAndFeel;
    juce::TextButton button ("REC");
    button.getProperties().set (cindral::CindralLookAndFeel::primaryButton, true);
    button.getProperties().set (cindral::CindralLookAndFeel::compact, true);
    const auto image = snapshot (button, lookAndFeel, 60, 20);

    // Flat in the colour argument JUCE passes: the button colour id of the look.
    const auto body = lookAndFeel.findColour (juce::TextButton::buttonColourId);
    // Sampled near the left edge, clear of the centred text.
    EXPECT_LE (distance (image.getPixelAt (6, 10), body), 4);

    // Starts at the brightest possible sum of the three channels, 765, so the first pixel read
    // replaces it unless it is pure white.
    int darkest = 255 * 3;
    // The search covers the middle 20 by 10 pixels, where the text lies. Smoothed glyph edges mix
    // ink and body, so the darkest pixel is the best measure of the ink itself.
    for (int x = 20; x < 40; ++x)
        for (int y = 5; y < 15; ++y)
        {
            const auto p = image.getPixelAt (x, y);
            darkest = juce::jmin (darkest, p.getRed() + p.getGreen() + p.getBlue());
        }
    const auto ink = cindral::theme::colour::brassDark;
    // The 30 is slack for the three channels together, about 10 each, for strokes too thin to
    // reach the full ink colour.
    EXPECT_LE (darkest, ink.getRed() + ink.getGreen() + ink.getBlue() + 30) << "the text is brassDark";
}
} // namespace
