#pragma once

#include <juce_core/juce_core.h>

namespace cindral
{
/** The main window's selection after the strips were rebuilt. */
struct RepairedSelection
{
    juce::SortedSet<int> channels;
    int channelAnchor = 0;
};

/** The pair string: "a" for a channel that is the right half of a stereo
    pair, "-" otherwise. */
juce::String pairString (const juce::Array<bool>& rightHalves);

/** Keeps the selected channels that still exist and have a strip; when none
    is left, selects the anchor (moved off a right half, clamped). The anchor
    stays when selected, else becomes the lowest selected channel (0 when
    nothing is). `pairs` is the pair string of the engine's channels. */
RepairedSelection repairChannelSelection (const juce::SortedSet<int>& selected, int anchor, const juce::String& pairs);

/** The mix target, -1 when its bus is no longer in use. */
int repairMixTarget (int mixTarget, const juce::Array<int>& busesInUse);

/** The selected buses that are still in use. */
juce::SortedSet<int> repairBusSelection (const juce::SortedSet<int>& selected, const juce::Array<int>& busesInUse);

/** The channel-count button's text: "8 channels  ▾", "1 channel  ▾". */
juce::String channelCountText (int count);
} // namespace cindral
