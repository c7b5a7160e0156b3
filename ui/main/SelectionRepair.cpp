/*
 * Fits a selection of channels, buses and a mix target to the channels and buses that exist now.
 * The functions keep no state; the pair string links two of them, its length standing for the
 * channel count and its letters for the channels to leave out.
 */
#include "ui/main/SelectionRepair.h"

#include <algorithm>

namespace cindral
{
juce::String pairString (const juce::Array<bool>& rightHalves)
{
    juce::String pairs;
    pairs.preallocateBytes ((size_t) rightHalves.size() + 1);
    for (bool right : rightHalves)
        pairs << (right ? "a" : "-");
    return pairs;
}

RepairedSelection repairChannelSelection (const juce::SortedSet<int>& selected, int anchor, const juce::String& pairs)
{
    const int count = pairs.length();
    auto isRightHalf = [&] (int i) { return pairs[i] == 'a'; };

    RepairedSelection out;
    out.channelAnchor = anchor;
    for (int c : selected)
        if (c >= 0 && c < count && ! isRightHalf (c))
            out.channels.add (c);

    // With pairs "--a-", selection {2} and anchor 2, channel 2 is dropped as a right half, and the
    // anchor steps down to 1, which is selected.
    if (out.channels.isEmpty() && count > 0)
    {
        // Clamped before stepping off a right half: an anchor past the end
        // would otherwise land on a last channel that has no strip.
        int one = std::clamp (anchor, 0, count - 1);
        if (isRightHalf (one) && one > 0)
            --one;
        out.channels.add (one);
        out.channelAnchor = one;
    }

    if (! out.channels.contains (out.channelAnchor))
        out.channelAnchor = out.channels.isEmpty() ? 0 : out.channels.getFirst();
    return out;
}

int repairMixTarget (int mixTarget, const juce::Array<int>& busesInUse)
{
    // Negative targets pass through unchanged, as they name no bus to look up.
    return mixTarget >= 0 && ! busesInUse.contains (mixTarget) ? -1 : mixTarget;
}

juce::SortedSet<int> repairBusSelection (const juce::SortedSet<int>& selected, const juce::Array<int>& busesInUse)
{
    juce::SortedSet<int> kept;
    for (int b : selected)
        if (busesInUse.contains (b))
            kept.add (b);
    return kept;
}

juce::String channelCountText (int count)
{
    return juce::String (count) + (count == 1 ? " channel" : " channels") + juce::String::fromUTF8 ("  \xe2\x96\xbe");
}
} // namespace cindral
