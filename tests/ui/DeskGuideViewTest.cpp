/*
 * Checks the set-up guide: how its body stacks the check box, the step rows and the undo box, how
 * clicks tick steps, and how it is painted. The view is built from a guide and a check sentence
 * and has its full size of 620 by 680 without a setSize call. Tests then read the rectangles the
 * layout left in the body and click at points taken from them, so most tests don't depend on how
 * the text wraps. Ticks are held in the body, one flag per step.
 */
#include "ui/DeskGuideView.h"

#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

using cindral::DeskGuideView;

namespace
{
// Wraps the given steps in fixed heading, intro and undo texts, so that layouts differ between
// tests only through the steps and the check sentence. The steps are taken by value and moved on.
cindral::deskguide::Guide guideWith (std::vector<cindral::deskguide::Step> steps)
{
    return { "WING", "Set up the WING", "Route every channel through the computer and back.", std::move (steps),
             "Press Main on the desk: every channel hears its own mic again." };
}

// Twelve steps whose text is long enough to wrap, which makes the body taller than the viewport
// and lets a narrower view add lines.
cindral::deskguide::Guide longGuide()
{
    std::vector<cindral::deskguide::Step> steps;
    for (int i = 0; i < 12; ++i)
        steps.push_back ({ "Step title " + juce::String (i + 1),
                           "Open the routing page and set each of the first channels to listen to the computer's "
                           "return, then check that the meter moves when someone speaks into the mic." });
    return guideWith (steps);
}

/** A click as the body gets it: down and up at one point. */
void clickAt (juce::Component& c, juce::Point<float> p)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Only mouseUp is called. The press is part of the event: its position and time equal those of
    // the release, with one click and no drag, which is how the body can tell a click from a drag.
    const juce::MouseEvent up (source, p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    c.mouseUp (up);
}

class DeskGuideFixture : public ::testing::Test
{
protected:
    void SetUp() override { cindral::theme::startUp(); }
};
} // namespace

TEST_F (DeskGuideFixture, ShortRowsTakeTheMinimumAndRowsFollowTheCheckBox)
{
    DeskGuideView view (guideWith ({ { "A", "" }, { "B", "b" } }), "Pondera sends channel n back on return n.");
    const auto& body = view.body();
    ASSERT_EQ (body.rows.size(), 2u);
    // One short line or an empty text needs less than 52 pixels, so both rows fall back to that
    // minimum.
    EXPECT_FLOAT_EQ (body.rows[0].bounds.getHeight(), 52.0f);
    // The rows start 18 pixels below the check box and follow each other without a gap; the undo
    // box comes 10 pixels after the last one.
    EXPECT_FLOAT_EQ (body.rows[0].bounds.getY(), body.checkBox.getBottom() + 18.0f);
    EXPECT_FLOAT_EQ (body.rows[1].bounds.getY(), body.rows[0].bounds.getBottom());
    EXPECT_FLOAT_EQ (body.undoBox.getY(), body.rows[1].bounds.getBottom() + 10.0f);
    // Rectangles are in floats while a component's height is whole, so the sum is rounded up;
    // rounding down could cut off the last part of a pixel.
    EXPECT_EQ (body.getHeight(), (int) std::ceil (body.undoBox.getBottom() + 24.0f));
    // The scroll bar's width is kept free, so the text doesn't run under it. The check box then
    // has a margin of 24 on each side, hence the 48.
    EXPECT_EQ (body.getWidth(), view.viewport().getWidth() - view.viewport().getScrollBarThickness());
    EXPECT_FLOAT_EQ (body.checkBox.getWidth(), (float) body.getWidth() - 48.0f);
    EXPECT_TRUE ((bool) view.doneButton().getProperties()[cindral::CindralLookAndFeel::primaryButton]);
    // The footer is 64 high and centres the 36-pixel button with 14 above and below: x is 486 and
    // y is 630. The viewport gets what lies between the 104-pixel header and the footer, 512
    // pixels.
    EXPECT_EQ (view.doneButton().getBounds(), juce::Rectangle<int> (620 - 24 - 110, 680 - 64 + 14, 110, 36));
    EXPECT_EQ (view.viewport().getBounds(), juce::Rectangle<int> (0, 104, 620, 680 - 104 - 64));
}

TEST_F (DeskGuideFixture, NoStepsPutsTheUndoBoxUnderTheCheckBoxAndClicksDoNothing)
{
    // Both gaps remain without rows, so the undo box sits 18 + 10 = 28 pixels below the check box.
    DeskGuideView view (guideWith ({}), "Pondera sends channel n back on return n.");
    auto& body = view.body();
    EXPECT_FLOAT_EQ (body.undoBox.getY(), body.checkBox.getBottom() + 18.0f + 10.0f);
    // Clicks down the whole body every 7 pixels, so that each area is hit and a click that assumed
    // at least one row would show up.
    for (float y = 0; y < (float) body.getHeight(); y += 7.0f)
        clickAt (body, { 60.0f, y });
    EXPECT_TRUE (body.ticked.empty());
}

TEST_F (DeskGuideFixture, ClicksOnAStepToggleItAndEdgesBelongToTheRowThatStartsThere)
{
    DeskGuideView view (longGuide(), "Check sentence.");
    auto& body = view.body();
    const auto r1 = body.rows[1].bounds;

    clickAt (body, r1.getCentre());
    EXPECT_EQ (body.ticked, std::vector<bool> ({ false, true, false, false, false, false, false, false, false, false, false, false }));
    clickAt (body, r1.getCentre());
    EXPECT_FALSE (body.ticked[1]);  // two clicks leave it as it was

    clickAt (body, r1.getTopLeft());             // top edge: row 1
    EXPECT_TRUE (body.ticked[1]);
    // A row owns its top edge but not its bottom one. Rows touch, so a click on the shared edge
    // must tick exactly one of them: here row 2, while row 1 keeps its tick.
    clickAt (body, { r1.getX() + 5.0f, r1.getBottom() });  // bottom edge: the next row
    EXPECT_TRUE (body.ticked[2]);
    EXPECT_TRUE (body.ticked[1]);

    // These three clicks land in the check box, in the undo box and in the left margin at the
    // height of row 1. None may change a tick, so the count stays at 2, from rows 1 and 2.
    clickAt (body, body.checkBox.getCentre());
    clickAt (body, body.undoBox.getCentre());
    clickAt (body, { 5.0f, r1.getCentreY() });   // left of the rows
    int ticks = 0;
    for (bool t : body.ticked)
        ticks += t ? 1 : 0;
    EXPECT_EQ (ticks, 2);
}

TEST_F (DeskGuideFixture, NarrowingRewrapsAndKeepsTheTicks)
{
    DeskGuideView view (longGuide(), "Check sentence.");
    auto& body = view.body();
    EXPECT_GT (body.getHeight(), view.viewport().getHeight());  // it scrolls
    const float wide = body.rows[3].bounds.getHeight();
    // Ticked before the resize, to show that a new layout replaces the row rectangles but not the
    // flags.
    clickAt (body, body.rows[3].bounds.getCentre());

    view.setSize (360, 680);
    EXPECT_GT (body.rows[3].bounds.getHeight(), wide);
    EXPECT_TRUE (body.ticked[3]);
    EXPECT_EQ (body.ticked.size(), 12u);
    EXPECT_EQ (view.viewport().getY(), 104);  // the header stays put
}

TEST_F (DeskGuideFixture, DoneCallsOnCloseOnlyWhenSet)
{
    DeskGuideView view (guideWith ({}), "x");
    // Calling an empty std::function throws, so the button's handler has to test onClose before
    // using it.
    view.doneButton().onClick();  // nothing set: nothing happens
    int closed = 0;
    view.onClose = [&] { ++closed; };
    view.doneButton().onClick();
    EXPECT_EQ (closed, 1);
}

TEST_F (DeskGuideFixture, TickedMarkerIsDrawnInBrass)
{
    DeskGuideView view (guideWith ({ { "One", "text" }, { "Two", "text" } }), "x");
    auto& body = view.body();
    clickAt (body, body.rows[0].bounds.getCentre());
    // The last argument clears the image first, so what is read later was painted by the body.
    juce::Image image (juce::Image::ARGB, body.getWidth(), body.getHeight(), true);
    {
        // The inner scope ends the Graphics object before any pixel is read, so that all drawing
        // has reached the image by then.
        juce::Graphics g (image);
        body.paint (g);
    }
    const auto r0 = body.rows[0].bounds, r1 = body.rows[1].bounds;
    // Inside the circle, away from the tick's stroke and the number.
    EXPECT_EQ (image.getPixelAt ((int) r0.getX() + 5, (int) r0.getY() + 16), cindral::theme::colour::brass);
    EXPECT_EQ (image.getPixelAt ((int) r1.getX() + 5, (int) r1.getY() + 16), cindral::theme::colour::raised2);
}
