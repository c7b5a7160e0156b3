/*
 * Checks how text gets its typeface from font data registered at run time. A kind and a height
 * give a font from the registered data or, when none is registered, from JUCE's default sans
 * serif. The registered set is shared by the process, so the fixture puts it back around the
 * tests. The reader of the embedded data is compared with JUCE's own down to the pixels, and the
 * look and feel is checked for the faces and sizes it hands to controls.
 */
#include "halvoui/EmbeddedTypeface.h"
#include "halvoui/Fonts.h"
#include "halvoui/LookAndFeel.h"

#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using halvoui::FontKind;

using ui_test::embeddedFonts;

// Two tests empty the registered set. TearDown also runs after a failed ASSERT, so whatever test
// comes next in the process finds the fonts in place; SetUp gives the same start to each test
// here.
class FontsFixture : public ::testing::Test
{
protected:
    void SetUp() override { halvoui::registerFonts (embeddedFonts()); }
    void TearDown() override { halvoui::registerFonts (embeddedFonts()); }
};

juce::String faceOf (const juce::Font& f)
{
    auto face = f.getTypefacePtr();
    return face != nullptr ? face->getName() + " / " + face->getStyle() : juce::String ("none");
}

// Without data both semi-bold kinds become the bold style of the default family and regular stays
// plain, with the asked height kept. Registering again changes the next call, so a fallback must
// never be remembered.
TEST_F (FontsFixture, BeforeRegistrationFontsFallBackToTheDefaultSansSerif)
{
    halvoui::registerFonts ({});

    const auto semiBold = halvoui::font (FontKind::semiBold, 17.0f);
    EXPECT_EQ (semiBold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (semiBold.isBold());
    EXPECT_FLOAT_EQ (semiBold.getHeight(), 17.0f);

    const auto regular = halvoui::font (FontKind::regular, 11.0f);
    EXPECT_EQ (regular.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FALSE (regular.isBold());
    EXPECT_FALSE (halvoui::font (FontKind::displaySemiBold, 9.0f).getTypefaceName() != juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (halvoui::font (FontKind::displaySemiBold, 9.0f).isBold());

    // The fallback is not cached: once the fonts arrive the same call gives Inter.
    halvoui::registerFonts (embeddedFonts());
    const auto after = halvoui::font (FontKind::semiBold, 17.0f);
    EXPECT_EQ (after.getTypefaceName(), "Inter");
    // Spaces are removed and case is ignored, so "Semi Bold" and "SemiBold" count as the same
    // style name.
    EXPECT_TRUE (after.getTypefaceStyle().removeCharacters (" ").equalsIgnoreCase ("SemiBold")) << faceOf (after);
    EXPECT_FLOAT_EQ (after.getHeight(), 17.0f);
}

TEST_F (FontsFixture, EachKindIsItsOwnEmbeddedFace)
{
    struct Case { FontKind kind; const char* family; const char* style; };
    const Case cases[] {
        { FontKind::regular, "Inter", "Regular" },
        { FontKind::medium, "Inter", "Medium" },
        { FontKind::semiBold, "Inter", "SemiBold" },
        { FontKind::displayLight, "Inter Display", "Light" },
        { FontKind::displaySemiBold, "Inter Display", "SemiBold" },
    };

    for (const auto& c : cases)
    {
        const auto f = halvoui::font (c.kind, 12.0f);
        EXPECT_EQ (f.getTypefaceName(), c.family) << faceOf (f);
        EXPECT_TRUE (f.getTypefaceStyle().removeCharacters (" ").equalsIgnoreCase (c.style)) << faceOf (f);
        EXPECT_GT (f.getStringWidthFloat ("Gain -6.0 dB"), 10.0f) << "the face draws text";
    }

    // Comparing the pointers proves that the second call returns the same object and not an equal
    // copy.
    EXPECT_EQ (halvoui::typefaceFor (FontKind::medium).get(), halvoui::typefaceFor (FontKind::medium).get()) << "made once";
}

TEST_F (FontsFixture, EmbeddedFacesDrawAsJucesOwnReaderOfTheSameData)
{
    // Our reader of the embedded data against JUCE's own (which scans the
    // system's fonts first): the same metrics, and text drawn in the same place.
    const auto files = embeddedFonts();
    // U+25BE (the menus' triangle) is not in the faces.
    const juce::String text = juce::String::fromUTF8 ("Gain -6.0 dB  Wy\xc3\xa9 AVA 0123 Setup \xe2\x96\xbe");
    for (size_t i = 0; i < files.size(); ++i)
    {
        const auto ours = halvoui::makeEmbeddedTypeface (files[i].data, files[i].size);
        const auto juces = juce::Typeface::createSystemTypefaceFor (files[i].data, files[i].size);
        ASSERT_NE (ours, nullptr) << i;
        EXPECT_EQ (ours->getName(), juces->getName()) << i;
        EXPECT_EQ (ours->getStyle(), juces->getStyle()) << i;
        EXPECT_FLOAT_EQ (ours->getAscent(), juces->getAscent()) << i;
        // A typeface measures text at a height of 1, so this tolerance comes to less than 0.002
        // pixels at the 18 used below.
        EXPECT_NEAR (ours->getStringWidth (text), juces->getStringWidth (text), 1.0e-4f) << i;

        // White text on a transparent image makes each pixel's alpha the coverage of the glyphs,
        // which is what the loop compares.
        const auto render = [&] (const juce::Typeface::Ptr& face)
        {
            juce::Image image (juce::Image::ARGB, 260, 30, true);
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (face).withHeight (18.0f));
            g.drawText (text, 0, 0, 260, 30, juce::Justification::centredLeft, false);
            return image;
        };
        const auto a = render (ours), b = render (juces);
        // A pixel differs when the two alphas are more than 8 levels apart, which forgives
        // rounding. With 1000 inked pixels, 1000 / 50 = 20 may differ. The minimum of 300 is
        // needed because two blank images would also agree, with 0 differing and 0 allowed.
        int inked = 0, differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const int alpha = a.getPixelAt (x, y).getAlpha();
                inked += alpha > 128 ? 1 : 0;
                differing += std::abs (alpha - (int) b.getPixelAt (x, y).getAlpha()) > 8 ? 1 : 0;
            }
        EXPECT_GT (inked, 300) << "the text is drawn: " << i;
        EXPECT_LE (differing, inked / 50) << "where JUCE's reader draws it: " << i;
    }

    EXPECT_EQ (halvoui::makeEmbeddedTypeface (nullptr, 0), nullptr);
    // Data that is present but is no font has to give a null pointer, the same answer as no data
    // at all.
    const char notAFont[] = "this is not a font file, only some bytes";
    EXPECT_EQ (halvoui::makeEmbeddedTypeface (notAFont, sizeof (notAFont)), nullptr);
}

// "Bold" counts only as a word of its own, in any case: "Italic BOLD" goes to semi-bold, but
// "SemiBold" and "Boldface" go to regular, as does an empty style.
TEST_F (FontsFixture, SansSerifPlaceholderIsRoutedByTheWholeWordBold)
{
    halvoui::LookAndFeel lookAndFeel;
    const auto semiBold = halvoui::typefaceFor (FontKind::semiBold);
    const auto regular = halvoui::typefaceFor (FontKind::regular);
    // Both must exist before the table is read, since two null pointers would compare as equal.
    ASSERT_NE (semiBold, nullptr);
    ASSERT_NE (regular, nullptr);

    struct Case { const char* style; bool bold; };
    const Case cases[] {
        { "Bold", true }, { "Bold Italic", true }, { "bold", true }, { "Italic BOLD", true },
        { "Regular", false }, { "Italic", false }, { "SemiBold", false }, { "Boldface", false }, { "", false },
    };

    for (const auto& c : cases)
    {
        const auto f = juce::Font (juce::Font::getDefaultSansSerifFontName(), c.style, 14.0f);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (f).get(), (c.bold ? semiBold : regular).get()) << c.style;
    }

    // Any other family is left to JUCE.
    const auto serif = juce::Font (juce::Font::getDefaultSerifFontName(), "Bold", 14.0f);
    const auto face = lookAndFeel.getTypefaceForFont (serif);
    EXPECT_NE (face.get(), semiBold.get());
    EXPECT_NE (face.get(), regular.get());
}

// The look and feel is built while fonts are registered and they are taken away afterwards, so the
// routing has to look at the set on each call. A null route means that JUCE chooses the face.
TEST_F (FontsFixture, WithoutFontsTheRoutingFallsBackToJuce)
{
    halvoui::LookAndFeel lookAndFeel;
    halvoui::registerFonts ({});
    const auto f = juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 14.0f);
    EXPECT_EQ (halvoui::routedTypefaceFor (f), nullptr);
    EXPECT_NE (lookAndFeel.getTypefaceForFont (f), nullptr) << "JUCE's own lookup answers";
}

TEST_F (FontsFixture, MakerLookAndFeelFontSizes)
{
    halvoui::LookAndFeel lookAndFeel;
    juce::TextButton plain, primary;
    // The property alone turns a button's text from Medium to SemiBold; the class is the same.
    primary.getProperties().set (halvoui::LookAndFeel::primary, true);

    struct Case { juce::TextButton* button; int height; const char* style; float size; };
    const Case cases[] {
        { &plain, 30, "Medium", 12.5f },   // 16 capped
        { &plain, 20, "Medium", 11.0f },
        { &primary, 10, "SemiBold", 6.0f },
        { &primary, 24, "SemiBold", 12.5f },
    };

    // The size follows the button's height up to a cap: a plain button of 20 gets 11 and a primary
    // one of 10 gets 6, but 30 and 24 both stop at 12.5.
    for (const auto& c : cases)
    {
        const auto f = lookAndFeel.getTextButtonFont (*c.button, c.height);
        EXPECT_FLOAT_EQ (f.getHeight(), c.size) << c.height;
        EXPECT_TRUE (f.getTypefaceStyle().removeCharacters (" ").equalsIgnoreCase (c.style)) << faceOf (f);
    }

    juce::ComboBox box;
    juce::Label label;
    // An unusual size, to show that a label keeps the font it was given.
    label.setFont (juce::Font (21.0f));
    EXPECT_FLOAT_EQ (lookAndFeel.getAlertWindowTitleFont().getHeight(), 15.0f);
    EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont().getTypefacePtr().get(), halvoui::typefaceFor (FontKind::semiBold).get());
    EXPECT_FLOAT_EQ (lookAndFeel.getAlertWindowMessageFont().getHeight(), 13.5f);
    EXPECT_FLOAT_EQ (lookAndFeel.getAlertWindowFont().getHeight(), 13.0f);
    EXPECT_EQ (lookAndFeel.getAlertWindowFont().getTypefacePtr().get(), halvoui::typefaceFor (FontKind::regular).get());
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr().get(), halvoui::typefaceFor (FontKind::medium).get());
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 12.5f);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 21.0f);
}
} // namespace
