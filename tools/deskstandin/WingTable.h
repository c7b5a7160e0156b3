#pragma once

#include "tools/deskstandin/OscStandIn.h"

/** Fills a stand-in's table with everything a WING answers when its routing is read. */
namespace deskstandin
{
/** One WING input channel as the stand-in holds it. */
struct WingChannel
{
    juce::String name;
    juce::String mainGrp { "OFF" };
    int mainIn = 1;
    juce::String altGrp { "OFF" };
    int altIn = 1;
    int srcauto = 0;
    int altsrc = 0;
    juce::String mode { "M" };  ///< "M" mono, "ST" stereo
};

/** A WING with 40 unnamed channels on no source, every computer-link output
    off and every input mono, for group `io` ("USB": 48, "MOD": 64 with a
    WSG card in the module slot), and every local and stage-box input mono. */
void loadWing (OscStandIn& desk, const juce::String& io = "USB");

void setWingChannel (OscStandIn& desk, int n, const WingChannel& channel);
void setWingOutput (OscStandIn& desk, const juce::String& io, int output, const juce::String& grp, int in);
void setWingInputMode (OscStandIn& desk, const juce::String& group, int input, const juce::String& mode);
} // namespace deskstandin
