// The selection rules of the main window, as tables of clicks and moves.

#include "ui/main/ChannelSelection.h"

#include <gtest/gtest.h>

namespace
{
namespace selection = cindral::selection;

// Copies the set into an array that can be compared with a literal list. The set iterates in
// ascending order, so the expected lists must be written in ascending order too.
juce::Array<int> asArray (const juce::SortedSet<int>& set)
{
    juce::Array<int> out;
    for (const int v : set)
        out.add (v);
    return out;
}

// Builds a starting state in one expression for the tables below. The order of the selected list
// does not matter, because the set sorts it.
selection::Channels channels (std::initializer_list<int> selected, int anchor, int cursor)
{
    selection::Channels s;
    for (const int c : selected)
        s.selected.add (c);
    s.anchor = anchor;
    s.cursor = cursor;
    return s;
}
} // namespace

TEST (ChannelSelection, ClicksWithAndWithoutModifiers)
{
    // There is no column for the cursor: after each of these clicks it is on the clicked channel,
    // even when the click removed that channel.
    struct Case
    {
        const char* what;
        selection::Channels before;
        int clicked;
        bool shift, toggle;
        juce::Array<int> selected;
        int anchor;
    };
    // A shift click selects from the anchor to the clicked channel and leaves the anchor alone, so
    // the next one ranges from the same place. A toggle moves the anchor even when it removes: {1,
    // 4} with 1 toggled leaves {4} and anchor 1. The last selected channel cannot be toggled off.
    const Case cases[] {
        { "plain click", channels ({ 1, 2 }, 1, 2), 5, false, false, { 5 }, 5 },
        { "shift takes the range from the anchor, hidden halves included", channels ({ 2 }, 2, 2), 6, true, false, { 2, 3, 4, 5, 6 }, 2 },
        { "shift backwards", channels ({ 6 }, 6, 6), 3, true, false, { 3, 4, 5, 6 }, 6 },
        { "shift with nothing selected is a plain click", channels ({}, 4, 4), 1, true, false, { 1 }, 1 },
        { "shift and toggle with nothing selected is a toggle", channels ({}, 4, 4), 1, true, true, { 1 }, 1 },
        { "toggle adds", channels ({ 1 }, 1, 1), 4, false, true, { 1, 4 }, 4 },
        { "toggle removes one of several", channels ({ 1, 4 }, 4, 4), 1, false, true, { 4 }, 1 },
        { "toggle keeps the only one", channels ({ 3 }, 3, 3), 3, false, true, { 3 }, 3 },
    };
    for (const auto& c : cases)
    {
        // clickChannel changes the state in place and the table is const, so each case works on a
        // copy.
        auto state = c.before;
        selection::clickChannel (state, c.clicked, c.shift, c.toggle);
        EXPECT_EQ (asArray (state.selected), c.selected) << c.what;
        EXPECT_EQ (state.anchor, c.anchor) << c.what;
        EXPECT_EQ (state.cursor, c.clicked) << c.what;
    }
}

TEST (ChannelSelection, ArrowMovesFollowTheStripsAndStopAtTheEnds)
{
    // Channel 3 is the hidden right half of 2: the strips show 0, 1, 2, 4, 5.
    const juce::Array<int> strips { 0, 1, 2, 4, 5 };
    struct Case
    {
        const char* what;
        selection::Channels before;
        int step;
        bool extend;
        juce::Array<int> selected;
        int anchor, cursor;
    };
    // The step counts positions in strips, not channel numbers: channel 2 is at position 2, one
    // step right is position 3, which holds channel 4. Positions stop at both ends. When neither
    // cursor nor anchor has a strip, counting starts at position 0, so a step of 2 lands on
    // channel 2, and extending makes that the new anchor.
    const Case cases[] {
        { "right skips the hidden half", channels ({ 2 }, 2, 2), 1, false, { 4 }, 4, 4 },
        { "right on the last strip stays", channels ({ 5 }, 5, 5), 1, false, { 5 }, 5, 5 },
        { "left on the first strip stays", channels ({ 0 }, 0, 0), -1, false, { 0 }, 0, 0 },
        { "shift+right from 1 to 2 with anchor 1", channels ({ 1 }, 1, 1), 1, true, { 1, 2 }, 1, 2 },
        { "shift+left shrinks back to the anchor", channels ({ 1, 2 }, 1, 2), -1, true, { 1 }, 1, 1 },
        { "a cursor without a strip starts from the anchor", channels ({ 1 }, 1, 3), 1, false, { 2 }, 2, 2 },
        { "neither has a strip: the first strip", channels ({}, 9, 9), 1, false, { 1 }, 1, 1 },
        { "extending from an anchor without a strip starts there", channels ({}, 9, 9), 2, true, { 2 }, 2, 2 },
    };
    for (const auto& c : cases)
    {
        auto state = c.before;
        // True is expected at the ends as well, where the cursor stays put, so the result does not
        // tell whether anything moved.
        EXPECT_TRUE (selection::moveCursor (state, strips, c.step, c.extend));
        EXPECT_EQ (asArray (state.selected), c.selected) << c.what;
        EXPECT_EQ (state.anchor, c.anchor) << c.what;
        EXPECT_EQ (state.cursor, c.cursor) << c.what;
    }

    auto state = channels ({ 1 }, 1, 1);
    // With no strips there is nowhere to go: the call returns false and must leave the selection
    // as it was.
    EXPECT_FALSE (selection::moveCursor (state, {}, 1, false));
    EXPECT_EQ (asArray (state.selected), juce::Array<int> ({ 1 }));
}

TEST (ChannelSelection, BusClicksRangeByStripOrderAndMayLeaveNothing)
{
    const juce::Array<int> strips { 0, 3, 1, 5 };   // display order need not be numeric
    struct Case
    {
        const char* what;
        juce::Array<int> before;
        int anchor, clicked;
        bool shift, toggle;
        juce::Array<int> selected;
        int anchorAfter;
    };
    // From anchor 3 to bus 5 covers positions 1 to 3 of strips, which are 3, 1 and 5; the set then
    // lists them as 1, 3, 5. An anchor that is not in strips cannot start a range. Unlike
    // channels, the only selected bus can be toggled off.
    const Case cases[] {
        { "plain", { 0 }, 0, 1, false, false, { 1 }, 1 },
        { "shift by display order", { 3 }, 3, 5, true, false, { 1, 3, 5 }, 3 },
        { "shift with no anchor is a plain click", {}, -1, 1, true, false, { 1 }, 1 },
        { "shift from a gone bus is a plain click", { 7 }, 7, 1, true, false, { 1 }, 1 },
        { "shift from a gone bus with toggle toggles", { 0 }, 7, 1, true, true, { 0, 1 }, 1 },
        { "toggle removes the only bus", { 3 }, 3, 3, false, true, {}, 3 },
        { "toggle adds", { 3 }, 3, 0, false, true, { 0, 3 }, 0 },
    };
    for (const auto& c : cases)
    {
        selection::Buses state;
        for (const int b : c.before)
            state.selected.add (b);
        state.anchor = c.anchor;
        selection::clickBus (state, strips, c.clicked, c.shift, c.toggle);
        EXPECT_EQ (asArray (state.selected), c.selected) << c.what;
        EXPECT_EQ (state.anchor, c.anchorAfter) << c.what;
    }
}

TEST (ChannelSelection, ScrollingBringsTheStripInWithAMargin)
{
    struct Case { int viewX, viewWidth, left, right, expected; };
    // The margin is 8 pixels. On the left, 106 - 8 = 98; on the right, 736 + 8 - 500 = 244, which
    // puts the strip's right edge just inside the view. In the last case 0 - 8 would be negative,
    // so the result is 0.
    for (const auto c : { Case { 200, 500, 300, 400, 200 },     // in view: stays
                          Case { 200, 500, 106, 206, 98 },      // left of the view
                          Case { 200, 500, 636, 736, 244 },     // right of the view
                          Case { 50, 500, 0, 100, 0 } })        // never below 0
        EXPECT_EQ (selection::scrollToShow (c.viewX, c.viewWidth, c.left, c.right), c.expected) << c.left;
}

TEST (ChannelSelection, AMenuActsOnTheSelectionOnlyWhenOpenedOnePartOfIt)
{
    juce::SortedSet<int> selected;
    for (const int c : { 2, 5, 7 })
        selected.add (c);
    // Opened on 5, which is selected, the menu acts on all three channels. Opened on 3, which is
    // not, it acts on 3 alone and the selection plays no part.
    EXPECT_EQ (cindral::selection::menuTargets (selected, 5), juce::Array<int> ({ 2, 5, 7 }));
    EXPECT_EQ (cindral::selection::menuTargets (selected, 3), juce::Array<int> ({ 3 }));
    EXPECT_EQ (cindral::selection::menuTargets ({}, 0), juce::Array<int> ({ 0 }));
}
