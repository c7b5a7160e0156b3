/*
 * Checks the product theme against fixed values: its colours under both skins, its decibel text,
 * the fader and meter scales, and the letter spacing of tracked text. The skin is state shared by
 * the whole process, so the fixture starts the theme before a test and puts Dark back afterwards.
 * The colour table holds references to the theme's own objects, which lets the same rows be read
 * again after each skin change. The number tests call plain functions and use no fixture.
 */
#include "ui/Theme.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"

#include <gtest/gtest.h>

namespace
{
namespace theme = cindral::theme;

class ThemeFixture : public ::testing::Test
{
protected:
    void SetUp() override { theme::startUp(); }
    // Runs even when a test stops early, so a test that switched to Bright cannot hand that skin
    // on to the next one.
    void TearDown() override { halvoui::setSkin (halvoui::SkinKind::dark); }
};

/** Each product colour and the Dark value it is made from. */
struct Named
{
    const char* name;
    // A reference, because the theme rewrites these objects when the skin changes. A copy would
    // keep whatever the colour held when this static table was built, before startUp ran.
    const juce::Colour& colour;
    juce::uint32 darkValue;
};

// brassDark is left out on purpose of the loops below: they expect a skinned value under Bright,
// and it keeps its Dark one.
const Named productColours[] {
    { "bg0", theme::colour::bg0, 0xff111110 },        { "header", theme::colour::header, 0xff141311 },
    { "panel", theme::colour::panel, 0xff171614 },    { "strip", theme::colour::strip, 0xff1a1917 },
    { "stripSel", theme::colour::stripSel, 0xff1f1d1a }, { "well", theme::colour::well, 0xff0b0b0a },
    { "slot", theme::colour::slot, 0xff0e0e0d },      { "raised", theme::colour::raised, 0xff24221f },
    { "raised2", theme::colour::raised2, 0xff2a2824 }, { "edge", theme::colour::edge, 0xff34312c },
    { "line", theme::colour::line, 0x0effffff },      { "line2", theme::colour::line2, 0x1affffff },
    { "text", theme::colour::text, 0xffeee9e0 },      { "text2", theme::colour::text2, 0xffa9a296 },
    { "text3", theme::colour::text3, 0xff6e685e },    { "pluginTxt", theme::colour::pluginTxt, 0xffcfc9be },
    { "brass", theme::colour::brass, 0xffddb66e },    { "brassHi", theme::colour::brassHi, 0xfff5dda2 },
    { "sage", theme::colour::sage, 0xff52d3a3 },      { "thirdParty", theme::colour::thirdParty, 0xff9d978d },
    { "green", theme::colour::green, 0xff52d3a3 },    { "greenText", theme::colour::greenText, 0xff7fe0bd },
    { "amber", theme::colour::amber, 0xffe7a33e },    { "red", theme::colour::red, 0xfff05a52 },
};

TEST_F (ThemeFixture, ColoursFollowTheSkin)
{
    for (const auto& c : productColours)
        EXPECT_EQ (c.colour.getARGB(), c.darkValue) << c.name << " under Dark";
    EXPECT_EQ (theme::colour::brassDark.getARGB(), 0xff1b160du);

    halvoui::setSkin (halvoui::SkinKind::bright);
    // The expected value is worked out from the Dark one by the skin's own mapping, so this loop
    // alone would pass if that mapping changed nothing. The literal checks on bg0 and brass below
    // rule that out.
    for (const auto& c : productColours)
        EXPECT_EQ (c.colour, halvoui::skinFor (halvoui::SkinKind::bright, juce::Colour (c.darkValue))) << c.name << " under Bright";

    EXPECT_EQ (theme::colour::brassDark.getARGB(), 0xff1b160du) << "dark text on brass is ink, never skinned";
    EXPECT_EQ (theme::colour::brass, halvoui::colours::gold);
    EXPECT_EQ (theme::colour::bg0.getARGB(), 0xffc9c9c7u) << "Bright turns the background light";
    EXPECT_NE (theme::colour::brass.getARGB(), 0xffddb66eu);

    // Going back must give the exact Dark value again, with no rounding left over from the trip
    // through Bright.
    halvoui::setSkin (halvoui::SkinKind::dark);
    EXPECT_EQ (theme::colour::brass.getARGB(), 0xffddb66eu);
}

TEST_F (ThemeFixture, StartUpRegistersTheEmbeddedFonts)
{
    const auto f = halvoui::font (halvoui::FontKind::displayLight, 30.0f);
    EXPECT_EQ (f.getTypefaceName(), "Inter Display");
    EXPECT_EQ (halvoui::skinKind(), halvoui::SkinKind::dark);
}

TEST (Theme, FormatDb)
{
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const juce::String infinity = juce::String::charToString ((juce::juce_wchar) 0x221E);

    struct Case { float db; juce::String text; };
    // One decimal is kept, and the sign follows the rounded value: -0.049 reads "0.0" with no
    // sign, -0.05 has one. 3.25 is an exact tie in binary and goes to the even 3.2. -59.95 would
    // round to 60.0 and already reads as minus infinity.
    const Case cases[] {
        { -200.0f, minus + infinity }, { -60.0f, minus + infinity }, { -59.95f, minus + infinity },
        { -59.94f, minus + "59.9" },   { -6.0f, minus + "6.0" },     { -0.05f, minus + "0.1" },
        { -0.049f, "0.0" },            { 0.0f, "0.0" },               { 0.049f, "0.0" },
        { 0.05f, "+0.1" },             { 3.25f, "+3.2" },             { 10.0f, "+10.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (theme::formatDb (c.db), c.text) << c.db;

    EXPECT_FALSE (theme::formatDb (-6.0f).containsChar ('-')) << "the minus sign, never a hyphen";
}

TEST (Theme, FaderLawAndItsInverse)
{
    struct Case { double db; double position; };
    // Travel is uneven: -60 to -50 dB takes 0.09 of it, -10 to 0 dB takes 0.20.
    const Case cases[] {
        { -60.0, 0.0 }, { -50.0, 0.09 }, { -40.0, 0.18 }, { -30.0, 0.29 }, { -20.0, 0.40 },
        { -10.0, 0.58 }, { -5.0, 0.68 }, { 0.0, 0.78 }, { 5.0, 0.89 }, { 10.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (theme::faderPos (c.db), c.position, 1.0e-12) << c.db;
        // The looser tolerance allows for the slope: at the bottom 10 dB lie within 0.09, so a
        // position error grows about 111 times in dB.
        EXPECT_NEAR (theme::faderDb (c.position), c.db, 1.0e-9) << c.position;
    }

    EXPECT_EQ (theme::faderPos (-90.0), 0.0);
    EXPECT_EQ (theme::faderPos (12.0), 1.0);
    EXPECT_EQ (theme::faderDb (-0.5), -60.0);
    EXPECT_EQ (theme::faderDb (1.5), 10.0);

    for (double db = -60.0; db <= 10.0; db += 0.1)
        EXPECT_NEAR (theme::faderDb (theme::faderPos (db)), db, 1.0e-9);
}

TEST (Theme, MeterScale)
{
    struct Case { double db; double position; };
    // The top is 0 dB here, not +10 as on the fader. -1.5 dB lies halfway between -3 (0.88) and 0
    // (1.0), hence 0.94.
    const Case cases[] {
        { -80.0, 0.0 }, { -60.0, 0.0 }, { -50.0, 0.10 }, { -40.0, 0.20 }, { -20.0, 0.45 },
        { -10.0, 0.65 }, { -3.0, 0.88 }, { -1.5, 0.94 }, { 0.0, 1.0 }, { 3.0, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (theme::meterPos (c.db), c.position, 1.0e-12) << c.db;
}

/** The width of the ink `text` leaves when drawn tracked. */
int inkWidth (const juce::String& text, float tracking)
{
    juce::Image image (juce::Image::ARGB, 400, 40, true);
    {
        // The inner block ends the Graphics before the pixels are read, so its drawing is
        // complete.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        theme::drawTracked (g, text, { 10.0f, 0.0f, 380.0f, 40.0f },
                            halvoui::font (halvoui::FontKind::semiBold, 20.0f), tracking,
                            juce::Justification::centredLeft);
    }

    // Starting values that the first ink pixel replaces. A blank image gives -1 - 400 = -401,
    // which the caller's ASSERT_GT rejects.
    int left = image.getWidth(), right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 64)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
    return right - left;
}

TEST_F (ThemeFixture, DrawTrackedSpacesLettersByTheTrackingFactor)
{
    const int plain = inkWidth ("LEVEL", 0.0f);
    const int tracked = inkWidth ("LEVEL", 0.2f);
    ASSERT_GT (plain, 20);

    // Four gaps of 0.2 of the font height each.
    EXPECT_NEAR (tracked - plain, 4 * 0.2 * 20.0, 3.0);
    // Negative tracking pulls the letters together, here by about 4 * 0.05 * 20 = 4 px.
    EXPECT_LT (inkWidth ("LEVEL", -0.05f), plain);
}
} // namespace
