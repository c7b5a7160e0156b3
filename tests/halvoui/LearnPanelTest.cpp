/*
 * Checks a scrolling panel of lesson cards: its measured heights and areas, its wheel handling,
 * its close box and its painted pixels. lessons() and wheel() build the input, and the mouse
 * handlers are called directly, so no window is needed. A panel gets its size first, because the
 * card areas, the scroll limit and the close box are all read in that size. Scrolling moves the
 * card areas themselves, which is how the tests see it.
 */
#include "halvoui/Colours.h"
#include "halvoui/LearnPanel.h"
#include "halvoui/Skin.h"

#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using halvoui::LearnCard;
using halvoui::LearnPanel;

using ui_test::eventAt;
using ui_test::useEmbeddedFonts;

// Value initialisation zeroes the other fields, so only vertical movement is sent. A negative
// deltaY scrolls towards the last card, at 240 px per unit: -0.25 gives 60 px.
juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    return w;
}

// Only the first card is new. The others have the same body and steps, so height differences
// between the cards come from the version line.
std::vector<LearnCard> lessons (int count)
{
    std::vector<LearnCard> cards;
    for (int i = 0; i < count; ++i)
        cards.push_back ({ "Lesson " + juce::String (i + 1),
                           "Every channel runs through its own chain of plug-ins, and the desk hears the result.",
                           { "Click an empty slot.", "Pick a plug-in from the list." },
                           i == 0 });
    return cards;
}

class LearnFixture : public ::testing::Test
{
protected:
    // Fonts come first because text heights depend on them, and the Dark skin is set again before
    // each test because the skin is shared by the whole process.
    void SetUp() override
    {
        useEmbeddedFonts();
        halvoui::setSkin (halvoui::SkinKind::dark);
    }
};

TEST_F (LearnFixture, NoCardsShowOnlyTheHeader)
{
    LearnPanel panel ({}, "Pondera", "0.31.0");
    panel.setSize (400, 600);
    // With no cards this is the 64 px above the first card plus the 14 px bottom margin.
    EXPECT_EQ (panel.getContentHeight(), 78);
    EXPECT_TRUE (panel.getCardAreas().empty());
    // The box ends 12 px from the right edge (360 + 28 = 388) and is centred in a 56 px header: 14
    // + 28 + 14.
    EXPECT_EQ (panel.getCloseArea(), juce::Rectangle<int> (360, 14, 28, 28));
    EXPECT_TRUE (panel.isOpaque());
}

TEST_F (LearnFixture, CardHeightsAndAreas)
{
    const int width = 420;
    LearnCard plain { "Title", "", {}, false };
    EXPECT_EQ (LearnPanel::cardHeight (plain, width), 52) << "heading and padding only";

    auto fresh = plain;
    fresh.isNew = true;
    EXPECT_EQ (LearnPanel::cardHeight (fresh, width), 68) << "16 more for the version line";

    auto withSteps = plain;
    withSteps.steps = { "One.", "Two." };
    // Taking off the 52 px of the bare card leaves what the two steps add: at least 8 px of gap
    // and 12 px of text each, 40 px together.
    const int oneLine = LearnPanel::cardHeight (withSteps, width) - 52;
    EXPECT_GE (oneLine, 2 * (8 + 12)) << "each step its own line and 8 px";

    auto wordy = plain;
    wordy.body = "A paragraph. ";
    const int shortBody = LearnPanel::cardHeight (wordy, width);
    wordy.body = juce::String::repeatedString ("A paragraph. ", 30);
    EXPECT_GT (LearnPanel::cardHeight (wordy, width), shortBody + 30) << "a long paragraph wraps";
    EXPECT_GT (LearnPanel::cardHeight (wordy, 240), LearnPanel::cardHeight (wordy, width)) << "and more so when narrow";

    LearnPanel panel (lessons (3), "Pondera", "0.31.0");
    panel.setSize (width, 2000);
    const auto& areas = panel.getCardAreas();
    ASSERT_EQ (areas.size(), 3u);

    // Follows the layout down the panel: each card starts 10 px below the one before. The gap
    // after the last card stays in `y`, so the content height is `y` plus the margin.
    int y = 64;
    for (const auto& area : areas)
    {
        EXPECT_EQ (area.getX(), 14);
        EXPECT_EQ (area.getWidth(), width - 28);
        EXPECT_EQ (area.getY(), y);
        y += area.getHeight() + 10;
    }
    EXPECT_EQ (panel.getContentHeight(), y + 14);
    EXPECT_EQ (areas[0].getHeight(), areas[1].getHeight() + 16) << "the new card carries the version line";
}

TEST_F (LearnFixture, ScrollIsClampedToTheContent)
{
    LearnPanel panel (lessons (8), "Pondera", "0.31.0");
    panel.setSize (400, 500);
    ASSERT_GT (panel.getContentHeight(), 500);
    const int maxScroll = panel.getContentHeight() - 500;

    panel.mouseWheelMove (eventAt (panel, { 100, 300 }), wheel (-0.25f));
    EXPECT_EQ (panel.getScroll(), 60) << "a quarter notch: 60 px";
    EXPECT_EQ (panel.getCardAreas()[0].getY(), 64 - 60);

    panel.mouseWheelMove (eventAt (panel, { 100, 300 }), wheel (-100.0f));
    EXPECT_EQ (panel.getScroll(), maxScroll);
    // The content height counts the 10 px gap after every card, the last one
    // too, and then a 14 px margin.
    EXPECT_EQ (panel.getCardAreas().back().getBottom(), 500 - 10 - 14) << "the last card stops above the bottom";

    // The old scroll is 200 px past the new limit, so resizing alone must pull it back. The
    // expected value needs content at least 700 px high.
    panel.setSize (400, 700);
    EXPECT_EQ (panel.getScroll(), panel.getContentHeight() - 700) << "a taller panel clamps again";

    panel.mouseWheelMove (eventAt (panel, { 100, 300 }), wheel (100.0f));
    EXPECT_EQ (panel.getScroll(), 0);

    LearnPanel small (lessons (1), "Pondera", "0.31.0");
    small.setSize (400, 800);
    small.mouseWheelMove (eventAt (small, { 100, 300 }), wheel (-1.0f));
    EXPECT_EQ (small.getScroll(), 0) << "everything fits: no scrolling";
}

TEST_F (LearnFixture, CloseBoxFiresOnce)
{
    LearnPanel panel (lessons (2), "Pondera", "0.31.0");
    panel.setSize (400, 600);
    int closes = 0;
    panel.onClose = [&] { ++closes; };

    // Level with the middle of the close box but 160 px left of it, so only the x position rules
    // the click out.
    panel.mouseUp (eventAt (panel, { 200, 28 }));
    EXPECT_EQ (closes, 0) << "the header outside the close box does nothing";
    panel.mouseUp (eventAt (panel, panel.getCloseArea().getCentre()));
    EXPECT_EQ (closes, 1);

    panel.onClose = nullptr;
    panel.mouseUp (eventAt (panel, panel.getCloseArea().getCentre()));  // nothing set: nothing happens

    auto owned = std::make_unique<LearnPanel> (lessons (1), "Pondera", "0.31.0");
    owned->setSize (400, 600);
    // The callback destroys the panel, and its onClose member with it, while mouseUp is still
    // running. `++closes` then still reads the lambda's captures, so the panel has to call a copy
    // that outlives it and touch no member afterwards.
    owned->onClose = [&] { owned.reset(); ++closes; };
    owned->mouseUp (eventAt (*owned, owned->getCloseArea().getCentre()));
    EXPECT_EQ (owned, nullptr);
    EXPECT_EQ (closes, 2) << "a callback that deletes the panel";
}

TEST_F (LearnFixture, HeaderAlwaysCoversTheCardsScrolledUnderIt)
{
    LearnPanel panel (lessons (6), "Pondera", "0.31.0");
    panel.setSize (400, 500);
    // 0.3 x 240 is 72 px, which puts the top of the first card at about 64 - 72 = -8. The two
    // assertions make sure that it crosses the header's lower edge at 56; otherwise the pixel
    // checks would prove nothing.
    panel.mouseWheelMove (eventAt (panel, { 100, 300 }), wheel (-0.3f));  // the first card half under the header
    ASSERT_LT (panel.getCardAreas()[0].getY(), 56);
    ASSERT_GT (panel.getCardAreas()[0].getBottom(), 56);

    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (200, 50), halvoui::colours::bg1) << "the header hides the card";
    EXPECT_NE (image.getPixelAt (200, 60), halvoui::colours::bg1) << "below it the card shows";
    // x = 5 lies in the 14 px margin left of the cards, and past the hairline at x = 0.
    EXPECT_EQ (image.getPixelAt (5, 300), halvoui::colours::bg1) << "the panel's background beside the cards";

    const auto left = image.getPixelAt (0, 300);
    EXPECT_GT (left.getBrightness(), halvoui::colours::bg1.getBrightness()) << "the hairline down the left edge";

    // This panel is unscrolled and serves only for the saved picture; nothing is checked on it.
    LearnPanel top (lessons (3), "Pondera", "0.31.0");
    top.setSize (400, 500);
    ui_test::keepShot (top.createComponentSnapshot (top.getLocalBounds(), false), "learn-panel.png");
}
} // namespace
