/*
 * Keeps the channel selection, the bus selection and the fader target in step as clicks, menus and
 * rebuilt strips change them. Clicks are worked out by the selection:: rules on the held state,
 * while busesLast notes which kind was clicked last. Once the strips have been rebuilt, repair()
 * drops what no longer exists.
 */
#include "ui/main/MixSelection.h"

#include "ui/main/SelectionRepair.h"

namespace cindral
{
void MixSelection::setChannels (selection::Channels state)
{
    channelState = std::move (state);
}

juce::Array<int> MixSelection::menuChannels (int channel) const
{
    return selection::menuTargets (channelState.selected, channel);
}

void MixSelection::clickChannel (int channel, bool shift, bool toggle)
{
    busesLast = false;
    selection::clickChannel (channelState, channel, shift, toggle);
}

void MixSelection::selectOnly (const juce::Array<int>& wanted)
{
    auto& selected = channelState.selected;
    selected.clear();
    for (const int c : wanted)
        selected.add (c);
    if (selected.isEmpty())
        selected.add (channelState.anchor);
    // With the anchor at 4 and 7 and 2 wanted, the sorted set starts at 2, which becomes both
    // anchor and cursor.
    if (! selected.contains (channelState.anchor))
        channelState.anchor = selected.getFirst();
    channelState.cursor = channelState.anchor;
}

void MixSelection::clickBus (const juce::Array<int>& strips, int bus, bool shift, bool toggle)
{
    busesLast = true;
    selection::clickBus (busState, strips, bus, shift, toggle);
}

void MixSelection::selectAllBuses (const juce::Array<int>& strips)
{
    busesLast = true;
    busState.selected.clear();
    for (const int b : strips)
        busState.selected.add (b);
    if (! strips.isEmpty())
        busState.anchor = strips.getFirst();
}

std::vector<int> MixSelection::busesWith (int bus) const
{
    // With buses 1 and 3 selected, asking for 3 gives both, while asking for 2 gives 2 alone.
    if (busState.selected.size() < 2 || ! busState.selected.contains (bus))
        return { bus };
    return { busState.selected.begin(), busState.selected.end() };
}

void MixSelection::repair (const juce::String& pairs, const juce::Array<int>& busesInUse)
{
    target = repairMixTarget (target, busesInUse);

    auto repaired = repairChannelSelection (channelState.selected, channelState.anchor, pairs);
    channelState.selected.swapWith (repaired.channels);
    channelState.anchor = repaired.channelAnchor;

    busState.selected = repairBusSelection (busState.selected, busesInUse);
}
} // namespace cindral
