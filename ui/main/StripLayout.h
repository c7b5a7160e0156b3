#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace cindral
{
class AudioEngine;

/** Where the strips, the add tile and the bus strips sit in the strip holder. */
struct StripLayout
{
    int contentWidth = 0;
    int reserve = 0;              ///< kept free at the bottom for the scroll bar
    int holderWidth = 1, holderHeight = 1;
    int slotRows = 6;
    std::vector<juce::Rectangle<int>> channels, buses;
    juce::Rectangle<int> addTile;
};

/** Slot rows for a holder `height` high whose longest chain holds `maxSlots`. */
int slotRowsFor (int height, int maxSlots);

/** The strip layout for `channelStrips` and `busStrips` in a viewport of
    `viewportWidth` x `viewportHeight` whose scroll bar is `scrollBarThickness`. */
StripLayout layoutStripHolder (int channelStrips, int busStrips, int viewportWidth, int viewportHeight,
                               int scrollBarThickness, int maxSlots);

/** The largest slot count of the chains of `channels` and `buses` (engine
    indices), read through the chains' message-side readers. */
int largestSlotCount (AudioEngine& engine, const std::vector<int>& channels, const std::vector<int>& buses);
} // namespace cindral
