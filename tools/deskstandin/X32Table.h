#pragma once

#include "desk/X32State.h"
#include "tools/deskstandin/OscStandIn.h"

/** Fills a stand-in's table with everything an X32 or M32 answers when its routing is read. */
namespace deskstandin
{
/** How the stand-in answers the card questions. */
struct X32Card
{
    int ufifc = 1;   ///< 0: a card on the UF interface (mode at UFmode); else USB (mode at USBmode)
    int mode = 0;    ///< 0 is 32 channels each way
};

/** An X32 on REC with every block on its own local inputs, every channel on
    its own input, no names, no links, a 32-channel card. */
cindral::x32::DeskState factoryX32();

/** Puts `state` into the table at the desk's addresses, with an "/xinfo"
    answer naming an X32 called "Stand-in" at 127.0.0.1. */
void loadX32 (OscStandIn& desk, const cindral::x32::DeskState& state, X32Card card = {});

/** The state the table holds now, as the desk would report it. */
cindral::x32::DeskState x32StateOf (const OscStandIn& desk);

/** An "/xinfo" reply: ip, name, model and (when not empty) firmware. */
cindral::wing::osc::Message xinfo (const juce::String& ip, const juce::String& name, const juce::String& model,
                                    const juce::String& firmware = "4.06");
} // namespace deskstandin
