#pragma once

#include <juce_core/juce_core.h>

/** The rules of the main window's channel and bus selections, kept apart
    from the window so that they run headless. The window applies the
    result to its strips, the inspector and the swatches. */
namespace cindral::selection
{
/** The channel selection: the selected channels, the anchor of a Shift range
    (also the channel the inspector shows) and the cursor the arrows move. */
struct Channels
{
    juce::SortedSet<int> selected;
    int anchor = 0;
    int cursor = 0;
};

/** A click on a channel strip. Shift takes the range of channel numbers from
    the anchor (hidden right halves included) when something is selected;
    toggle adds or removes the channel but never empties the selection. */
void clickChannel (Channels& state, int channel, bool shift, bool toggle);

/** Moves the cursor `step` strips along `strips` (channel numbers in display
    order, clamped at both ends). `extend` selects from the anchor to the
    cursor; otherwise the cursor alone is selected and becomes the anchor.
    False, changing nothing, when there are no strips. */
bool moveCursor (Channels& state, const juce::Array<int>& strips, int step, bool extend);

/** The channels a menu opened on `channel` acts on: every selected channel
    when `channel` is one of them, otherwise `channel` alone. */
juce::Array<int> menuTargets (const juce::SortedSet<int>& selected, int channel);

/** The bus selection and the anchor of a Shift range (-1: none yet). */
struct Buses
{
    juce::SortedSet<int> selected;
    int anchor = -1;
};

/** A click on a bus strip; `strips` are the buses of the bus strips in
    display order. Unlike channels, toggling may leave no bus selected. */
void clickBus (Buses& state, const juce::Array<int>& strips, int bus, bool shift, bool toggle);

/** The viewport's new left edge that brings a strip spanning `left` to
    `right` into a view starting at `viewX`, `viewWidth` wide, with an
    8-pixel margin; `viewX` when it is in view already. Never below 0. */
int scrollToShow (int viewX, int viewWidth, int left, int right);
} // namespace cindral::selection
