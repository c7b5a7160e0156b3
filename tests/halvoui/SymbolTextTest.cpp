/*
 * Draws text with special symbols into an off-screen image and judges the result by its pixels, so
 * the tests do not depend on how a symbol is drawn. `draw` makes the picture, and `inkOf` reduces
 * it to a bounding box and a count of separate marks.
 */
#include "halvoui/Fonts.h"
#include "halvoui/SymbolText.h"

#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using ui_test::useEmbeddedFonts;

/** Where something was drawn: the bounding box of non-transparent pixels and
    the number of separate runs of ink along the middle row of that box. */
struct Ink
{
    juce::Rectangle<int> box;
    int runsAcrossMiddle = 0;
};

Ink inkOf (const juce::Image& image)
{
    // Alpha above 64, about a quarter, counts as ink, which leaves out the faintest antialiased
    // edges.
    Ink ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 64)
                ink.box = ink.box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : ink.box.getUnion ({ x, y, 1, 1 });

    // Needs the finished box, hence the second pass. With no ink at all the row is 0 and the count
    // stays 0.
    const int row = ink.box.getCentreY();
    bool inRun = false;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const bool on = image.getPixelAt (x, row).getAlpha() > 64;
        if (on && ! inRun)
            ++ink.runsAcrossMiddle;
        // A run is counted where ink starts: on, on, off, on gives 2.
        inRun = on;
    }
    return ink;
}

juce::Image draw (const juce::String& text, bool fitted = false)
{
    // `true` clears the image to transparent, which inkOf relies on.
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (halvoui::font (halvoui::FontKind::semiBold, 24.0f));
    if (fitted)
        halvoui::drawFittedText (g, text, image.getBounds(), juce::Justification::centredLeft, 1);
    else
        halvoui::drawText (g, text, image.getBounds().toFloat(), juce::Justification::centredLeft);
    return image;
}

TEST (SymbolText, MissingSymbolsAreDrawnAsShapes)
{
    useEmbeddedFonts();
    juce::String triangle, ellipsis;
    triangle << juce::String::charToString (halvoui::smallDownTriangle);
    ellipsis << juce::String::charToString (halvoui::midlineEllipsis);

    // The plain and the fitted drawing calls must both handle the symbols.
    for (bool fitted : { false, true })
    {
        const auto down = inkOf (draw (triangle, fitted));
        ASSERT_FALSE (down.box.isEmpty()) << "the triangle is drawn";
        EXPECT_GT (down.box.getWidth(), down.box.getHeight()) << "wider than tall";
        EXPECT_EQ (down.runsAcrossMiddle, 1);

        const auto dots = inkOf (draw (ellipsis, fitted));
        ASSERT_FALSE (dots.box.isEmpty()) << "the dots are drawn";
        EXPECT_EQ (dots.runsAcrossMiddle, 3) << "three dots in a row";
    }
}

TEST (SymbolText, SymbolKeepsItsPlaceAfterTheText)
{
    useEmbeddedFonts();
    const auto word = inkOf (draw ("Mix"));
    const auto withSymbol = inkOf (draw ("Mix  " + juce::String::charToString (halvoui::smallDownTriangle)));
    ASSERT_FALSE (word.box.isEmpty());
    EXPECT_EQ (withSymbol.box.getX(), word.box.getX());
    // The 10 pixel margin rules out a symbol drawn over the word or directly against it.
    EXPECT_GT (withSymbol.box.getRight(), word.box.getRight() + 10) << "the triangle sits after the two spaces";
}
} // namespace
