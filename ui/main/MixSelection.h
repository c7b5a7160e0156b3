#pragma once

#include "ui/main/ChannelSelection.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace cindral
{
/** What the main window's strips act on: the selected channels with their
    Shift anchor (also the channel the inspector shows) and arrow cursor,
    the selected buses with theirs, which of the two was selected last, and
    the mix the channel faders control (-1: the main mix, else an aux bus).

    It holds the state and its rules (selection::), and shows nothing: the
    window shows a change on its strips, the inspector and the swatches. */
class MixSelection
{
public:
    //==============================================================================
    // Channels
    const juce::SortedSet<int>& channels() const noexcept { return channelState.selected; }
    int channelAnchor() const noexcept { return channelState.anchor; }
    int channelCursor() const noexcept { return channelState.cursor; }
    bool isChannelSelected (int channel) const { return channelState.selected.contains (channel); }
    /** The whole channel state, to change with the selection:: rules and set again. */
    const selection::Channels& channelsAndMarks() const noexcept { return channelState; }
    void setChannels (selection::Channels state);
    /** The channels a menu opened on `channel` acts on (selection::menuTargets). */
    juce::Array<int> menuChannels (int channel) const;
    /** A click on a channel strip; the channels are no longer the last selected. */
    void clickChannel (int channel, bool shift, bool toggle);
    /** Selects `wanted`, or the anchor when it is empty; the anchor stays when
        selected, else becomes the lowest one, and the cursor goes to it. */
    void selectOnly (const juce::Array<int>& wanted);
    void clearChannels() { channelState.selected.clear(); }

    //==============================================================================
    // Buses
    const juce::SortedSet<int>& buses() const noexcept { return busState.selected; }
    int busAnchor() const noexcept { return busState.anchor; }
    bool isBusSelected (int bus) const { return busState.selected.contains (bus); }
    /** A click on a bus strip; `strips` are the buses of the bus strips in display order. */
    void clickBus (const juce::Array<int>& strips, int bus, bool shift, bool toggle);
    /** Selects every bus of `strips`, anchored at the first. */
    void selectAllBuses (const juce::Array<int>& strips);
    /** Every selected bus when `bus` is one of two or more selected; else `bus` alone. */
    std::vector<int> busesWith (int bus) const;

    /** Whether Select All means the buses: a bus was clicked after the last channel. */
    bool busesSelectedLast() const noexcept { return busesLast; }

    //==============================================================================
    // The mix the channel faders control
    int mixTarget() const noexcept { return target; }
    void setMixTarget (int bus) noexcept { target = bus; }

    //==============================================================================
    /** After the strips were rebuilt: the target falls back to the main mix
        when its bus is gone, and only channels with a strip and buses in use
        stay selected (the anchor is selected when nothing is). `pairs` is the
        engine's pair string ("a" right half, "-" else). */
    void repair (const juce::String& pairs, const juce::Array<int>& busesInUse);

private:
    selection::Channels channelState;
    selection::Buses busState;
    bool busesLast = false;
    int target = -1;
};
} // namespace cindral
