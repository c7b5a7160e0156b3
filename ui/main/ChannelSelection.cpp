/*
 * Works out channel and bus selections as plain functions on the state passed in. Clicks set the
 * anchor that later ranges start from, and arrow moves start from the cursor. A Shift click on
 * channels spans channel numbers, whereas arrow moves and bus ranges span positions in `strips`,
 * so the two can select different sets.
 */
#include "ui/main/ChannelSelection.h"

namespace cindral::selection
{
void clickChannel (Channels& state, int channel, bool shift, bool toggle)
{
    auto& selected = state.selected;
    // Shift wins over toggle and leaves the anchor alone, so ranges can be respanned: with anchor
    // 3, a click on 6 selects 3 to 6, then one on 1 selects 1 to 3.
    if (shift && ! selected.isEmpty())
    {
        selected.clear();
        for (int c = juce::jmin (state.anchor, channel); c <= juce::jmax (state.anchor, channel); ++c)
            selected.add (c);
    }
    else if (toggle)
    {
        if (! selected.contains (channel))
            selected.add (channel);
        else if (selected.size() > 1)
            selected.removeValue (channel);
        // The anchor moves here even when the click has just taken this channel out of the
        // selection.
        state.anchor = channel;
    }
    else
    {
        selected.clear();
        selected.add (channel);
        state.anchor = channel;
    }
    state.cursor = channel;
}

bool moveCursor (Channels& state, const juce::Array<int>& strips, int step, bool extend)
{
    if (strips.isEmpty())
        return false;

    // The cursor may sit on a channel without a strip of its own; the search then falls back to
    // the anchor, then to the first strip.
    int start = strips.indexOf (state.cursor);
    if (start < 0)
        start = strips.indexOf (state.anchor);
    if (start < 0)
        start = 0;

    // With strips 0, 2, 3, the cursor on 2 and a step of 5, the position is clamped from 6 to 2
    // and the cursor lands on 3.
    const int position = juce::jlimit (0, strips.size() - 1, start + step);
    state.cursor = strips[position];

    if (extend)
    {
        int anchorAt = strips.indexOf (state.anchor);
        if (anchorAt < 0)
        {
            // An anchor without a strip cannot bound a range, so the range restarts as the new
            // cursor alone.
            state.anchor = state.cursor;
            anchorAt = position;
        }
        state.selected.clear();
        for (int i = juce::jmin (anchorAt, position); i <= juce::jmax (anchorAt, position); ++i)
            state.selected.add (strips[i]);
    }
    else
    {
        state.selected.clear();
        state.selected.add (state.cursor);
        state.anchor = state.cursor;
    }
    return true;
}

void clickBus (Buses& state, const juce::Array<int>& strips, int bus, bool shift, bool toggle)
{
    // Without an anchor and a clicked bus that both have strips, a Shift click is handled as a
    // toggle or plain click.
    const int anchorAt = state.anchor >= 0 ? strips.indexOf (state.anchor) : -1;
    const int clickedAt = strips.indexOf (bus);
    if (shift && anchorAt >= 0 && clickedAt >= 0)
    {
        state.selected.clear();
        for (int i = juce::jmin (anchorAt, clickedAt); i <= juce::jmax (anchorAt, clickedAt); ++i)
            state.selected.add (strips[i]);
        // Returning here keeps the anchor for the next Shift click.
        return;
    }

    if (toggle)
    {
        if (state.selected.contains (bus))
            state.selected.removeValue (bus);
        else
            state.selected.add (bus);
    }
    else
    {
        state.selected.clear();
        state.selected.add (bus);
    }
    state.anchor = bus;
}

int scrollToShow (int viewX, int viewWidth, int left, int right)
{
    constexpr int margin = 8;
    // For a view from 100 to 400, a strip from 390 to 450 gives 450 - 300 + 8 = 158. The left edge
    // is tested first, so it wins when a strip overhangs both sides.
    int x = viewX;
    if (left < viewX)
        x = left - margin;
    else if (right > viewX + viewWidth)
        x = right - viewWidth + margin;
    return juce::jmax (0, x);
}

juce::Array<int> menuTargets (const juce::SortedSet<int>& selected, int channel)
{
    juce::Array<int> targets;
    if (selected.contains (channel))
        for (const int c : selected)
            targets.add (c);
    else
        targets.add (channel);
    return targets;
}
} // namespace cindral::selection
