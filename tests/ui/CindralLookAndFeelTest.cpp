#include "ui/CindralLookAndFeel.h"

#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "halvoui/SkinChange.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
class ProductLookFixture : public ::testing::Test
{
protected:
    void SetUp() override { cindral::theme::startUp(); }
    void TearDown() override { halvoui::setSkin (halvoui::dark); }
};

TEST_F (ProductLookFixture, TextButtonFontSizes)
{
    cindral::CindralLookAndFeel lookAndFeel;
    const auto semiBold = halvoui::typefaceFor (halvoui::FontKind::semiBold).get();
    const auto medium = halvoui::typefaceFor (halvoui::FontKind::medium).get();

    struct Case { bool primary, compact, small; int height; juce::Typeface* face; float size; };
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
        button.getProperties().set (cindral::CindralLookAndFeel::primaryButton, c.primary);
        if (c.compact)
            button.getProperties().set (cindral::CindralLookAndFeel::compact, true);
        if (c.small)
            button.getProperties().set (cindral::CindralLookAndFeel::smallFont, true);

        const auto f = lookAndFeel.getTextButtonFont (button, c.height);
        EXPECT_NEAR (f.getHeight(), c.size, 1.0e-5f) << c.height;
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

    const auto check = [&] (const char* when) {
        EXPECT_EQ (lookAndFeel.findColour (juce::ListBox::backgroundColourId), c::well) << when;
        EXPECT_EQ (lookAndFeel.findColour (juce::ProgressBar::foregroundColourId), c::brass) << when;
        EXPECT_EQ (lookAndFeel.findColour (juce::TableHeaderComponent::backgroundColourId), c::strip) << when;
        EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::backgroundColourId), halvoui::skin (juce::Colour (0xff1c1b19))) << when;
        EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), c::brass) << when;
    };

    check ("Dark");
    halvoui::changeSkin (halvoui::bright, lookAndFeel);
    check ("Bright");
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xfff4f4f4u);
    halvoui::changeSkin (halvoui::dark, lookAndFeel);
    check ("Dark again");
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff0b0b0au);
}
} // namespace
