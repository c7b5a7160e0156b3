#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** The part of a WING's routing that Pondera may change, the "WingRouting"
    tree it is kept in, and the path helpers the WING planners and driver share. */
namespace cindral::wing
{
/** A WING source or destination: a group word ("LCL", "A", "USB", "MOD" ...) and a 1-based number. */
struct Conn
{
    juce::String grp { "OFF" };
    int in = 1;

    /** "Off", or the group, a blank and the number. */
    juce::String toString() const;
    bool operator== (const Conn& other) const { return grp == other.grp && in == other.in; }
    bool operator!= (const Conn& other) const { return ! (*this == other); }
};

/** One desk input channel. */
struct ChannelState
{
    juce::String name;
    Conn main;
    Conn alt;
    int srcauto = 0;
    int altsrc = 0;             ///< 1 when the channel listens to its Alt source
    bool stereo = false;
    bool sourceStereo = false;  ///< the input feeding the Main source is stereo
};

/** The whole readable routing of one WING. */
struct DeskState
{
    std::vector<ChannelState> channels;  ///< channels 1 to 40
    std::vector<Conn> usb;               ///< source of each computer-link output
    juce::StringArray inModes;           ///< mode of each computer-link input ("M" mono)
    int altsw = 0;                       ///< 1: channels with an Alt source listen to it
    juce::String io { "USB" };           ///< computer-link group: "USB" or "MOD"
    juce::String card;                   ///< module-slot card type; never kept in the tree

    static DeskState fromTree (const juce::ValueTree& tree);
    juce::ValueTree toTree() const;
};

juce::ValueTree connTree (const juce::Identifier& type, const Conn& conn);
Conn connFrom (const juce::ValueTree& tree);

/** True for the groups whose sources can be sent to the computer. */
bool isRoutable (const juce::String& grp);

/** The computer-link group that the path helpers write on this thread. A
    worker read and a message-thread switch must never see each other's. */
const juce::String& currentIo();

/** Sets this thread's computer-link group ("USB" when empty) for one operation. */
class IoScope
{
public:
    explicit IoScope (const juce::String& io);
    ~IoScope();

private:
    juce::String saved;
    JUCE_DECLARE_NON_COPYABLE (IoScope)
};

juce::String chPath (int n, const juce::String& rest);
juce::String usbPath (int n, const juce::String& rest);
juce::String inPath (int n, const juce::String& rest = "/mode");

/** "  ·  ": separates a channel label from its detail. */
const juce::String& dot();
/** " → ": joins the stages of a route in a plan line. */
const juce::String& arrow();
} // namespace cindral::wing
