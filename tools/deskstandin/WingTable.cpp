/*
 * Writes the OSC addresses of a WING's routing, with start values, into an OscStandIn's table.
 * loadWing lays down the complete default state through the three setters below, and a caller can
 * use the same setters afterwards to alter one channel, output or input mode.
 */
#include "tools/deskstandin/WingTable.h"

namespace deskstandin
{
namespace
{
juce::String ch (int n, const char* rest)
{
    return "/ch/" + juce::String (n) + rest;
}
} // namespace

void setWingChannel (OscStandIn& desk, int n, const WingChannel& c)
{
    // Both name addresses get the same text, so reading either gives one answer.
    desk.setText (ch (n, "/$name"), c.name);
    desk.setText (ch (n, "/name"), c.name);
    desk.setText (ch (n, "/in/conn/grp"), c.mainGrp);
    desk.setInt (ch (n, "/in/conn/in"), c.mainIn);
    desk.setText (ch (n, "/in/conn/altgrp"), c.altGrp);
    desk.setInt (ch (n, "/in/conn/altin"), c.altIn);
    desk.setInt (ch (n, "/in/set/srcauto"), c.srcauto);
    desk.setInt (ch (n, "/in/set/altsrc"), c.altsrc);
    desk.setText (ch (n, "/in/set/$mode"), c.mode);
}

void setWingOutput (OscStandIn& desk, const juce::String& io, int output, const juce::String& grp, int in)
{
    desk.setText ("/io/out/" + io + "/" + juce::String (output) + "/grp", grp);
    desk.setInt ("/io/out/" + io + "/" + juce::String (output) + "/in", in);
}

void setWingInputMode (OscStandIn& desk, const juce::String& group, int input, const juce::String& mode)
{
    desk.setText ("/io/in/" + group + "/" + juce::String (input) + "/mode", mode);
}

void loadWing (OscStandIn& desk, const juce::String& io)
{
    desk.setInt ("/io/altsw", 0);
    if (io == "MOD")
        desk.setText ("/$syscfg/opt_mod", "WSG");

    // The empty braces take WingChannel's defaults: group "OFF", input 1, mode "M".
    for (int n = 1; n <= 40; ++n)
        setWingChannel (desk, n, {});

    // Any group other than "MOD" gets 48 links.
    const int links = io == "MOD" ? 64 : 48;
    for (int i = 1; i <= links; ++i)
    {
        setWingOutput (desk, io, i, "OFF", 1);
        setWingInputMode (desk, io, i, "M");
    }

    // "USB" and "MOD" are absent here because the loop above sets the modes of group io.
    for (const auto* group : { "LCL", "AUX", "A", "B", "C", "SC", "AES" })
        for (int i = 1; i <= 48; ++i)
            setWingInputMode (desk, group, i, "M");
}
} // namespace deskstandin
