#pragma once

#include "engine/RoutingCodes.h"

#include <juce_core/juce_core.h>

/** What the quick-setup wizard starts from and what it plans: ready lists of
    channel names, the choices the user made, and the monitor and stream
    mixes laid onto the device's free outputs. Plain computation on the
    message thread; creating the channels and buses is the wizard's job. */
namespace cindral::setup
{
/** One built-in starting list. */
struct Template
{
    juce::String title;
    juce::String description;  ///< one line saying what it holds
    juce::String names;        ///< one channel per line; a line ending in "(stereo)" is a stereo channel
    int wedges = 0;            ///< wedge mixes suggested
    int inEars = 0;            ///< in-ear mixes suggested
    bool streamMix = false;    ///< whether a stereo post-fader stream and recording mix is suggested
};

/** What the user chose in the wizard. */
struct Plan
{
    struct ChannelLine
    {
        juce::String name;     ///< never empty
        bool stereo = false;
    };

    juce::Array<ChannelLine> channels;  ///< one per channel, in order
    int mainOut = 0;           ///< first device output of the main left/right pair (0-based)
    int wedges = 0;
    int inEars = 0;
    bool streamMix = false;
    int channelCount = 0;      ///< channel strips chosen; 0 follows the interface
};

/** One planned aux bus. */
struct BusPlan
{
    juce::String name;
    bool stereo = false;
    bool preFader = false;     ///< sends are taken before the channel faders
    int outLeft = storedNumber (BusOutput::none);    ///< device output or none
    int outRight = storedNumber (BusOutput::none);   ///< device output, none for mono
};

/** The four built-in templates, always in the same order; the last ("Blank")
    names one channel per input, at least one. */
juce::Array<Template> getTemplates (int inputs);

/** Lays the plan's mixes onto the outputs the main pair leaves free: in-ear
    mixes on even-aligned pairs first, then wedges on single outputs, then the
    stream mix on a pair. Lists wedges, in-ears, then the stream mix, cut to
    the engine's 8 aux bus places. A mix with no output left gets -1. */
juce::Array<BusPlan> planBuses (const Plan& plan, int numOutputs);
} // namespace cindral::setup
