#pragma once

#include "halvoui/Skin.h"
#include "ui/main/MenuCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral::topmenus
{
/** Everything the four top menus show that changes: gathered by the main
    window each time a menu (or the command finder) opens. */
struct State
{
    // Session and Help
    bool welcomeShown = false;
    bool locked = false;             ///< volunteer mode
    bool learnOpen = false;
    bool helpCardsOn = false;        ///< the hover cards exist and are switched on

    // Setup: the desk behind the audio interface
    juce::String deviceKey;          ///< "type|name" of the open device; empty when none is known
    juce::String knownDeskName;      ///< the display name of the desk the key stands for; empty when none
    bool deviceIsDesk = false;       ///< the device's own name is recognised as a desk
    bool markedAsDesk = false;       ///< the key is among the desks the user marked
    juce::String family { "WING" };  ///< "WING", "WING card" or "X32"
    bool networkDeskSetUp = false;
    juce::String lastDeskName;

    // Setup: routing, engine, look
    bool autoRoute = true;
    bool autoSwitchToDesk = true;
    bool deviceOpen = false;
    bool routingRemembered = false;  ///< the routing memory holds the device key
    bool sandbox = true;
    bool latencyCompensation = true;
    int faultedPlugins = 0;
    halvoui::SkinKind skin = halvoui::SkinKind::dark;
    bool welcomeAtStart = true;

    // Tools
    bool remoteOn = false;
    bool focusOn = true;
    float leadDipDb = 5.0f;
    float voicesDipDb = 3.0f;
    int crowdMode = 0;
};

/** Appends the items of top menu `menu` (0 Session, 1 Setup, 2 Tools,
    3 Help) as `state` says; nothing for any other index. */
void fill (menucommands::Menu menu, const State& state, juce::PopupMenu& out);

/** The device name of a device key: what follows the first "|", or empty. */
juce::String deviceNameOf (const juce::String& deviceKey);

/** A dip value as the dip menus tick it: rounded to the nearest whole dB,
    halves to the even one. */
int roundedDip (float db);
} // namespace cindral::topmenus
