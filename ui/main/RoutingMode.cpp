/*
 * Judges from the channels' routing whether the mix runs one to one, mixes to Main or does
 * neither, and shows the answer on a button and a band. channelRoutings copies the engine's
 * atomics into plain values, routingModeOf judges that copy, and applyRoutingMode carries the
 * result to the two components. Nothing is kept between calls: what the components show now is the
 * state compared against.
 */
#include "ui/main/RoutingMode.h"

#include "engine/AudioEngine.h"
#include "engine/RoutingCodes.h"

#include <algorithm>

namespace cindral
{
namespace
{
    // A negative directOut also passes, so a silent channel doesn't break the mode: channel 3
    // passes with output 3 or -1 and fails with 4.
    bool isOneToOne (const ChannelRouting& c)
    {
        return ! c.toMain && c.directOutPre && (c.directOut == c.index || c.directOut < 0);
    }

    bool isMixed (const ChannelRouting& c) { return c.toMain && c.directOut < 0; }
} // namespace

RoutingMode routingModeOf (const std::vector<ChannelRouting>& channels, int mainInput)
{
    const auto custom = juce::String::fromUTF8 ("Routing: custom  \xe2\x96\xbe");
    std::vector<ChannelRouting> shown;
    std::copy_if (channels.begin(), channels.end(), std::back_inserter (shown),
                  [] (const ChannelRouting& c) { return ! c.pairedRight; });
    // all_of is true for an empty range, so without this return no channels at all would read as
    // one to one.
    if (shown.empty())
        return { custom, false };
    if (std::all_of (shown.begin(), shown.end(), isOneToOne))
        return { juce::String::fromUTF8 ("Plug-ins on a desk \xc2\xb7 1 to 1  \xe2\x96\xbe"), true };
    if (mixesInPondera (shown, mainInput))
        return { juce::String::fromUTF8 ("Mix in Pondera  \xe2\x96\xbe"), false, true };
    return { custom, false };
}

bool mixesInPondera (const std::vector<ChannelRouting>& channels, int mainInput)
{
    bool any = false;
    for (const auto& c : channels)
    {
        if (c.pairedRight)
            continue;
        if (! isMixed (c))
            return false;
        any = true;
    }
    // Without `any`, an empty list or one of right halves alone would count as mixing.
    return any && mainInput == storedNumber (BusInput::sends);
}

std::vector<ChannelRouting> channelRoutings (const AudioEngine& engine)
{
    std::vector<ChannelRouting> out;
    // The clamp keeps the loop inside engine.channels whatever the stored count says.
    const int count = std::clamp (engine.activeChannelCount.load(), 0, (int) engine.channels.size());
    out.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto& c = *engine.channels[(size_t) i];
        out.push_back ({ i, c.pairedRight.load(), c.toMain.load(), c.directOutPre.load(), c.directOut.load() });
    }
    return out;
}

bool modeBandShown (const RoutingMode& mode, bool bandHidden)
{
    return mode.oneToOne && ! bandHidden;
}
juce::PopupMenu routingModeMenu (const RoutingMode& present, bool bandHidden)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("How are you using Pondera?");
    menu.addItem (deskItem, "Plug-ins on a desk (1 to 1): each channel goes back on its own output", true, present.oneToOne);
    menu.addItem (mixerItem, "Mix in Pondera: every channel to Main L/R", true, present.mixer);
    menu.addSeparator();
    menu.addItem (routingItem, "Routing window (every input and output)...");
    if (bandHidden)
        menu.addItem (showBandItem, "Show the 1 to 1 line under the top bar");
    return menu;
}

bool applyRoutingMode (const AudioEngine& engine, juce::Button& modeButton, juce::Component& band, bool bandHidden)
{
    const auto mode = routingModeOf (channelRoutings (engine), engine.mainBus.input.load());
    if (modeButton.getButtonText() != mode.text)
    {
        modeButton.setButtonText (mode.text);
        modeButton.repaint();
    }
    const bool shown = modeBandShown (mode, bandHidden);
    // An unchanged band returns false and spares the caller a new layout.
    if (band.isVisible() == shown)
        return false;
    band.setVisible (shown);
    return true;
}
} // namespace cindral
