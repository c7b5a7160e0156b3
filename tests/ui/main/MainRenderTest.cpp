// Offscreen renders of the main window's background and its small views,
// probed at points computed from the layout and the theme. Set
// PONDERA_SHOTS to a folder to keep the pictures.

#include "halvoui/Colours.h"
#include "halvoui/Skin.h"
#include "model/ChannelColours.h"
#include "tests/halvoui/UiTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"
#include "ui/main/AddTile.h"
#include "ui/main/MainBackground.h"
#include "ui/main/MainLayout.h"
#include "ui/main/ModeBand.h"
#include "ui/main/Swatches.h"

#include <gtest/gtest.h>

namespace
{
using ui_test::distance;
namespace colour = cindral::theme::colour;

/** Paints the background of a window laid out for its size. */
class Backdrop : public juce::Component
{
public:
    void resized() override
    {
        cindral::MainLayoutInput in;
        in.width = getWidth();
        in.height = getHeight();
        in.bar = cindral::measureTargetBar ({ "Main L/R", "Wedge" }, juce::String::fromUTF8 ("Mix in Pondera  \xe2\x96\xbe"),
                                            "8 channels", busName, cindral::targetBarHeight);
        in.paletteSize = 12;
        layout = cindral::layoutMainWindow (in);
    }

    void paint (juce::Graphics& g) override
    {
        cindral::paintMainBackground (g, cindral::backgroundFor (layout, busName, hasStrips));
    }

    cindral::MainLayout layout;
    juce::String busName;
    bool hasStrips = true;
};

class MainRender : public ::testing::Test
{
protected:
    void SetUp() override { cindral::theme::startUp(); }

    juce::Image render (juce::Component& c, int w, int h, const juce::String& shot)
    {
        auto image = ui_test::snapshot (c, look, w, h);
        ui_test::keepShot (image, shot);
        return image;
    }

    /** How many pixels of `area` are within `tolerance` of `c`. */
    static int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance = 40)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (distance (image.getPixelAt (x, y), c) <= tolerance && image.getPixelAt (x, y).getAlpha() > 0x80)
                    ++n;
        return n;
    }

    cindral::CindralLookAndFeel look;
};

TEST_F (MainRender, BackgroundOfAnEmptyMixerWithABusTarget)
{
    Backdrop backdrop;
    backdrop.busName = "Wedge";
    backdrop.hasStrips = false;
    const auto image = render (backdrop, 1440, 900, "main-background.png");
    const auto& l = backdrop.layout;

    EXPECT_EQ (image.getPixelAt (5, 80), colour::bg0);
    EXPECT_EQ (image.getPixelAt (l.mainSection.getCentreX(), l.mainSection.getCentreY()), colour::bg0)
        << "the main section paints itself";
    const auto panelMiddle = image.getPixelAt (l.stripPanel.getX() + 40, l.stripPanel.getCentreY());
    EXPECT_LT (distance (panelMiddle, colour::panel), 20) << "the panel's gradient passes its colour";

    // The four legend dots, at the left edge of their entries.
    const int dotY = l.footer.getCentreY();
    const int x0 = l.footer.getX() + 3;
    EXPECT_LT (distance (image.getPixelAt (x0, dotY), colour::sage), 30);
    EXPECT_LT (distance (image.getPixelAt (x0 + 180, dotY), colour::thirdParty), 30);
    EXPECT_LT (distance (image.getPixelAt (x0 + 180 + 110, dotY), colour::amber), 30);
    EXPECT_LT (distance (image.getPixelAt (x0 + 180 + 110 + 125, dotY), colour::red), 30);

    // The footer is 1142 wide: the hint is drawn, right-aligned.
    const auto hintEnd = l.footer.withTrimmedLeft (l.footer.getWidth() - 200);
    EXPECT_GT (countNear (image, hintEnd, colour::text3), 20);

    // "MIXING FOR" in its first 90 pixels, and the sends note in brass right of "+ Add bus".
    EXPECT_GT (countNear (image, l.targetBar.withWidth (90), colour::text3), 20);
    const auto sends = l.targetBar.withTrimmedLeft (l.bar.addBus.getRight() + 16);
    EXPECT_GT (countNear (image, sends, colour::brass), 20);

    // The empty mixer's message, centred on the panel.
    const auto message = juce::Rectangle<int> (500, 30).withCentre (l.stripPanel.getCentre()).translated (0, -40);
    EXPECT_GT (countNear (image, message, colour::text), 30);
}

TEST_F (MainRender, BackgroundWithStripsAndTheMainMix)
{
    Backdrop backdrop;
    const auto image = render (backdrop, 1440, 900, "main-background-strips.png");
    const auto& l = backdrop.layout;
    const auto message = juce::Rectangle<int> (600, 60).withCentre (l.stripPanel.getCentre()).translated (0, -24);
    EXPECT_EQ (countNear (image, message, colour::text), 0);
    const auto sends = l.targetBar.withTrimmedLeft (l.bar.addBus.getRight() + 16);
    EXPECT_EQ (countNear (image, sends, colour::brass), 0);
}

TEST_F (MainRender, FooterHintOnlyWhereItFits)
{
    struct Case { int width; bool hint; };
    for (const auto c : { Case { 999, false }, Case { 1000, true }, Case { 400, false } })
    {
        juce::Image image (juce::Image::ARGB, c.width, 22, true);
        juce::Graphics g (image);
        cindral::paintFooterLegend (g, { 0, 0, c.width, 22 });
        // Everything past the legend entries (580 pixels at most) is the hint's.
        const auto past = juce::Rectangle<int> (580, 0, std::max (c.width - 580, 0), 22);
        EXPECT_EQ (countNear (image, past, colour::text3) > 0, c.hint) << c.width;
    }
}

TEST_F (MainRender, ModeBand)
{
    cindral::ModeBand band;
    const auto image = render (band, 1200, 30, "mode-band.png");
    EXPECT_EQ (image.getPixelAt (6, 15), halvoui::skin (juce::Colour (0xff141c18)));
    EXPECT_EQ (image.getPixelAt (600, 0), halvoui::skin (juce::Colour (0xff1d3a2f)));
    EXPECT_EQ (image.getPixelAt (600, 29), halvoui::skin (juce::Colour (0xff1d3a2f)));
    EXPECT_LT (distance (image.getPixelAt (17, 15), halvoui::colours::halvo), 20);
    // The explanation starts at 30 and stays left of the buttons.
    const auto text = halvoui::skin (juce::Colour (0xffd6efe5));
    EXPECT_GT (countNear (image, { 30, 5, 200, 20 }, text), 20);
    EXPECT_EQ (countNear (image, { 18, 5, 11, 20 }, text), 0);
}

TEST_F (MainRender, AddTile)
{
    cindral::AddTile tile;
    const int h = 600;
    const auto image = render (tile, 112, h, "add-tile.png");
    const int top = cindral::AddTile::contentTop (h);
    // The dashed edge: brass-ish dashes and transparent gaps along the left side.
    const auto dash = colour::brass.withAlpha ((juce::uint8) 0x73);
    int on = 0, off = 0;
    for (int y = 20; y < h - 20; ++y)
    {
        const auto p = image.getPixelAt (2, y);
        (p.getAlpha() > 0x30 ? on : off)++;
        if (p.getAlpha() > 0x30)
        {
            EXPECT_LT (distance (p.withAlpha (1.0f), dash.withAlpha (1.0f)), 60) << y;
        }
    }
    EXPECT_GT (on, 100);
    EXPECT_GT (off, 100);
    EXPECT_EQ (image.getPixelAt (56, 20).getAlpha(), 0) << "the tile is not filled";
    EXPECT_GT (countNear (image, { 0, top, 112, 44 }, colour::brass), 10) << "the plus";
    EXPECT_GT (countNear (image, { 0, top + 46, 112, 18 }, colour::brass), 10) << "Add channel";
    EXPECT_GT (countNear (image, { 8, top + 186, 96, 28 }, colour::text3, 60), 5) << "On the next free input";
}

TEST_F (MainRender, Swatches)
{
    const auto& palette = cindral::colours::palette();
    cindral::Swatches swatches;
    swatches.currentColour = [&] { return palette[2].colour; };
    swatches.hovered = 5;
    const int h = 32;
    const auto image = render (swatches, cindral::Swatches::wantedWidth(), h, "swatches.png");
    const int top = (h - 16) / 2;
    for (int i = 0; i < (int) palette.size(); ++i)
        EXPECT_EQ (image.getPixelAt (54 + 21 * i + 8, top + 8), palette[(size_t) i].colour) << i;

    // The current colour is ringed 2.5 pixels outside its square; others are not.
    auto ringAt = [&] (int i) { return image.getPixelAt (54 + 21 * i + 8, top - 3); };
    EXPECT_LT (distance (ringAt (2), colour::text), 60);
    EXPECT_EQ (ringAt (3).getAlpha(), 0);
    // The hovered square grows by 1.5 on each side.
    EXPECT_GT (image.getPixelAt (54 + 21 * 5 - 1, top + 8).getAlpha(), 0x40);
    EXPECT_EQ (image.getPixelAt (54 + 21 * 6 - 1, top + 8).getAlpha(), 0);
    EXPECT_GT (countNear (image, { 0, 0, 54, h }, colour::text3), 10) << "the caption";
}
} // namespace
