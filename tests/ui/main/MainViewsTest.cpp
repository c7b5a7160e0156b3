// The small views of the main window driven with constructed mouse and key
// events: the mode band's and the add tile's buttons, the swatches' hit
// mapping and tooltips, and the strip viewport's key filter.

#include "tests/common/TestSupport.h"
#include "model/ChannelColours.h"
#include "tests/halvoui/UiTestSupport.h"
#include "ui/Theme.h"
#include "ui/main/AddTile.h"
#include "ui/main/ModeBand.h"
#include "ui/main/StripViewport.h"
#include "ui/main/Swatches.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;
using ui_test::eventAt;

class MainViews : public ::testing::Test
{
protected:
    void SetUp() override { cindral::theme::startUp(); }
};

TEST_F (MainViews, ModeBandButtonsSitAtTheRight)
{
    cindral::ModeBand band;
    EXPECT_TRUE (band.mixButton.isVisible());
    EXPECT_TRUE (band.hideButton.isVisible());

    band.setBounds (0, 0, 1440, 30);
    EXPECT_EQ (band.hideButton.getBounds(), R (1440 - 10 - 56, 4, 56, 22));
    EXPECT_EQ (band.mixButton.getBounds(), R (1440 - 10 - 56 - 8 - 190, 4, 190, 22));

    // Narrow: "Hide" shrinks first to the band's width less 20, and the other
    // button takes only what is left of it, never a negative width.
    band.setBounds (0, 0, 50, 6);
    EXPECT_EQ (band.hideButton.getBounds(), R (10, 4, 30, 0));
    EXPECT_EQ (band.mixButton.getBounds(), R (0, 4, 2, 0));
    band.setBounds (0, 0, 10, 30);
    EXPECT_EQ (band.hideButton.getWidth(), 0);
    EXPECT_EQ (band.mixButton.getWidth(), 0);
}

TEST_F (MainViews, AddTileButtonsFollowTheTileHeight)
{
    cindral::AddTile tile;
    struct Case { int height, mono; };
    for (const auto c : { Case { 900, 326 }, Case { 300, 76 }, Case { 401, 76 }, Case { 402, 77 } })
    {
        tile.setBounds (0, 0, 112, c.height);
        EXPECT_EQ (tile.monoButton.getBounds(), R (12, c.mono, 88, 28)) << c.height;
        EXPECT_EQ (tile.stereoButton.getBounds(), R (12, c.mono + 34, 88, 28)) << c.height;
        EXPECT_EQ (tile.severalButton.getBounds(), R (12, c.mono + 68, 88, 28)) << c.height;
    }
    tile.setBounds (0, 0, 10, 50);
    EXPECT_EQ (tile.monoButton.getWidth(), 0);
}

TEST_F (MainViews, SwatchHitMapping)
{
    const auto& palette = cindral::colours::palette();
    const int n = (int) palette.size();
    const int end = 54 + 21 * n;
    struct Case { int x, swatch; };
    const Case cases[] { { -5, -1 }, { 0, -1 }, { 53, -1 }, { 54, 0 }, { 69, 0 },
                         { 72, 0 } /* in the gap: the swatch on the left */, { 75, 1 }, { end - 1, n - 1 }, { end, -1 },
                         { end + 40, -1 } };
    for (const auto c : cases)
        EXPECT_EQ (cindral::Swatches::swatchAt (c.x), c.swatch) << c.x;
    EXPECT_EQ (cindral::Swatches::wantedWidth(), end);
}

TEST_F (MainViews, SwatchTooltipsAndHover)
{
    const auto& palette = cindral::colours::palette();
    cindral::Swatches swatches;
    swatches.setBounds (0, 0, cindral::Swatches::wantedWidth(), 32);
    const juce::String general = swatches.getTooltip();
    EXPECT_TRUE (general.startsWith ("Colour the selected channels."));

    auto describe = [&] (size_t i)
    {
        const auto& named = palette[i];
        return named.name + (named.hint.isEmpty() ? juce::String() : " (" + named.hint + ")") + ": colour the selected channels";
    };
    auto moveTo = [&] (int x) { swatches.mouseMove (eventAt (swatches, { x, 16 }, {})); };

    moveTo (53);
    EXPECT_EQ (swatches.hovered, -1);
    EXPECT_EQ (swatches.getTooltip(), general);
    moveTo (54);
    EXPECT_EQ (swatches.hovered, 0);
    EXPECT_EQ (swatches.getTooltip(), describe (0));
    EXPECT_TRUE (swatches.getTooltip().contains ("("));

    // An entry without a description gets no empty brackets.
    for (size_t i = 0; i < palette.size(); ++i)
    {
        if (palette[i].hint.isNotEmpty())
            continue;
        moveTo (54 + 21 * (int) i + 3);
        EXPECT_EQ (swatches.getTooltip(), palette[i].name + ": colour the selected channels");
    }

    moveTo (54 + 21 * (int) palette.size());
    EXPECT_EQ (swatches.hovered, -1);
    EXPECT_EQ (swatches.getTooltip(), general);

    // Leaving clears the hover but keeps the last tooltip.
    moveTo (60);
    swatches.mouseExit (eventAt (swatches, { 400, 16 }, {}));
    EXPECT_EQ (swatches.hovered, -1);
    EXPECT_EQ (swatches.getTooltip(), describe (0));
}

TEST_F (MainViews, SwatchClickPicksTheColourUnderX)
{
    const auto& palette = cindral::colours::palette();
    cindral::Swatches swatches;
    swatches.setBounds (0, 0, cindral::Swatches::wantedWidth(), 32);
    juce::Array<juce::Colour> picked;
    auto clickAt = [&] (int x, int y) { swatches.mouseUp (eventAt (swatches, { x, y })); };

    clickAt (40, 16);   // the caption: nothing
    EXPECT_TRUE (picked.isEmpty()) << "no callback set yet, and nothing to pick";
    swatches.onPick = [&] (juce::Colour c) { picked.add (c); };
    clickAt (40, 16);
    clickAt (54 + 21 * 2 + 18, 16);   // the gap after the third square
    clickAt (54 + 21 * 5 + 4, 1);     // above the sixth square: only x counts
    clickAt (54 + 21 * (int) palette.size() + 2, 16);
    ASSERT_EQ (picked.size(), 2);
    EXPECT_EQ (picked[0], palette[2].colour);
    EXPECT_EQ (picked[1], palette[5].colour);
}

TEST_F (MainViews, StripViewportPassesArrowAndPageKeysOn)
{
    cindral::StripViewport viewport;
    juce::Component holder;
    holder.setSize (3000, 400);
    viewport.setViewedComponent (&holder, false);
    viewport.setScrollBarsShown (false, true, false, false);
    viewport.setBounds (0, 0, 500, 420);
    ASSERT_TRUE (viewport.getHorizontalScrollBar().isVisible());

    // A scroll bar tells the viewport of a move asynchronously.
    auto settle = [] { testing_support::settleMessages (30); };
    using K = juce::KeyPress;
    const juce::ModifierKeys modifiers[] { {}, juce::ModifierKeys::shiftModifier, juce::ModifierKeys::commandModifier,
                                           juce::ModifierKeys::altModifier };
    for (int code : { K::leftKey, K::rightKey, K::pageUpKey, K::pageDownKey })
        for (auto mods : modifiers)
        {
            EXPECT_FALSE (viewport.keyPressed (K (code, mods, 0))) << code << " " << mods.getRawFlags();
            settle();
            EXPECT_EQ (viewport.getViewPositionX(), 0) << code;
        }

    // Keys other than those still scroll the visible bar as a viewport does.
    EXPECT_TRUE (viewport.keyPressed (K (K::endKey)));
    settle();
    EXPECT_GT (viewport.getViewPositionX(), 0);
    EXPECT_TRUE (viewport.keyPressed (K (K::homeKey)));
    settle();
    EXPECT_EQ (viewport.getViewPositionX(), 0);
    EXPECT_FALSE (viewport.keyPressed (K ('a', {}, 'a')));
}
} // namespace
