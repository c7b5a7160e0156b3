#pragma once

#include "desk/OscMessage.h"

#include <vector>

/** The records that cross the desk driver interface, shared by every desk
    family: a desk found on the network, a plan of desk changes with its
    explanation, and a host strip as a desk sees it. Numbers are 1-based. */
namespace cindral::wing
{
/** A desk that answered discovery. */
struct Console
{
    juce::String ip;        ///< the address the desk's reply came from; the one we talk to
    juce::String name;
    juce::String model;
    juce::String serial;    ///< keys the per-desk settings
    juce::String firmware;
    /** The address the desk wrote into its reply, when that differs from
        `ip`: shown only, never talked to, since any host on the network can
        write any address there. Empty when it matches or was not given. */
    juce::String reportedIp;
    /** What earlier versions keyed this desk's settings by, when that was not
        `serial` (a desk that reports no serial number of its own); empty otherwise. */
    juce::String formerSerial;
};

/** One value to set on the desk. */
struct Change
{
    juce::String path;
    osc::Arg value;
};

/** A list of desk changes, in sending order, with what it means for the user. */
struct Plan
{
    /** One desk channel that the plan routes through the computer. */
    struct Route
    {
        int channel = 0;          ///< desk channel
        int out = 0;              ///< computer-link output carrying the channel to the computer
        int in = 0;               ///< computer-link input bringing the processed signal back
        bool sourceStereo = false; ///< the source uses outputs `out` and `out` + 1
        bool stereo = false;       ///< the return uses inputs `in` and `in` + 1
    };

    std::vector<Change> changes;
    juce::StringArray lines;  ///< one readable line per routed channel
    juce::StringArray left;   ///< what the plan leaves as it is, with the reason
    juce::StringArray notes;  ///< side effects to check before applying
    juce::StringArray checks; ///< what to check on the desk that the plan does not change
    std::vector<Route> routes;
    int channels = 0;         ///< channels routed, switched or restored
};

/** A host strip as a desk sees it. */
struct Strip
{
    int channel = 0;           ///< desk channel
    juce::String name;
    int listensTo = 0;         ///< computer-link output the strip listens to (the computer's input)
    bool listensStereo = false;
    int returnsOn = 0;         ///< computer-link input the strip returns on (the computer's output)
    bool returnsStereo = false;
};
} // namespace cindral::wing
