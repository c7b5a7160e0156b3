#pragma once

#include "engine/RoutingCodes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace cindral
{
class AudioEngine;

/** What the routing-mode display needs of one engine channel. */
struct ChannelRouting
{
    int index = 0;
    bool pairedRight = false;
    bool toMain = true;
    bool directOutPre = false;
    int directOut = storedNumber (DirectOut::none);
};

/** The routing mode the channels are in, as the mode button and band show it. */
struct RoutingMode
{
    juce::String text;        ///< the mode button's text
    bool oneToOne = false;    ///< plug-ins on a desk: each channel back on its own output
    bool mixer = false;       ///< every channel to Main, and Main takes the channels
};

/** The mode of `channels` (the engine's channels in use), given the main
    bus's input setting (BusInput::sends: the channels). */
RoutingMode routingModeOf (const std::vector<ChannelRouting>& channels, int mainInput);

/** Whether Pondera mixes: at least one channel (right halves of stereo pairs
    aside), every one of them to Main L/R without a direct output, and Main
    fed by the channels' own mix (`mainInput` BusInput::sends). */
bool mixesInPondera (const std::vector<ChannelRouting>& channels, int mainInput);

/** The engine's channels in use, read from their atomics. */
std::vector<ChannelRouting> channelRoutings (const AudioEngine& engine);

/** Whether the band shows: one-to-one and not hidden by the user. */
bool modeBandShown (const RoutingMode& mode, bool bandHidden);

/** Writes the engine's routing mode on the mode button (repainting it only
    when its text changed) and shows the band exactly when modeBandShown.
    True when the band's visibility changed: the caller lays the window out
    again, which gives or takes back the band's row. */
bool applyRoutingMode (const AudioEngine& engine, juce::Button& modeButton, juce::Component& band, bool bandHidden);

/** The routing-mode menu's items. */
enum RoutingMenuItem
{
    deskItem = 1,      ///< plug-ins on a desk, 1 to 1
    mixerItem = 2,     ///< mix in Pondera
    routingItem = 3,   ///< the routing window
    showBandItem = 4   ///< bring the hidden 1 to 1 band back
};

/** The menu of routing modes, the present one ticked; the band's item only
    while the user has hidden the band. */
juce::PopupMenu routingModeMenu (const RoutingMode& present, bool bandHidden);

/** The user setting that hides the band. */
inline constexpr const char* bandHiddenKey = "routing.bandHidden";
} // namespace cindral
