#pragma once

#include "GTestPrinters.h"

#include "desk/DeskPlan.h"
#include "desk/WingState.h"

#include <gtest/gtest.h>

/** Builds WING snapshots for planner tests and prints plans for comparison. */
namespace plantest
{
using namespace cindral::wing;

/** A WING with `channels` channels on no source, every output off and every input mono. */
inline DeskState quietDesk (const juce::String& io = "USB", int outputs = 48, int channels = 40)
{
    DeskState state;
    state.io = io;
    state.channels.resize ((size_t) channels);
    state.usb.assign ((size_t) outputs, Conn {});
    for (int k = 0; k < outputs; ++k)
        state.inModes.add ("M");
    return state;
}

/** A channel on Main source grp/in with an unrelated Alt source, as most desks ship. */
inline ChannelState mic (const juce::String& name, const juce::String& grp, int in, bool stereo = false, bool sourceStereo = false)
{
    ChannelState cs;
    cs.name = name;
    cs.main = { grp, in };
    cs.alt = { "OFF", 1 };
    cs.stereo = stereo;
    cs.sourceStereo = sourceStereo;
    return cs;
}

/** A channel that is already through: Alt on `io` input `altIn`, following its Alt source. */
inline ChannelState through (const juce::String& name, const juce::String& grp, int in, const juce::String& io, int altIn, bool stereo = false)
{
    auto cs = mic (name, grp, in, stereo, stereo);
    cs.alt = { io, altIn };
    cs.srcauto = 1;
    cs.altsrc = 1;
    return cs;
}

/** "path = value" for every change, in order. */
inline juce::StringArray changeTexts (const Plan& plan)
{
    juce::StringArray texts;
    for (const auto& c : plan.changes)
        texts.add (c.path + " = " + (c.value.type == 's' ? c.value.s : juce::String (c.value.i)));
    return texts;
}

/** A string array from texts and expressions alike. */
inline juce::StringArray texts (std::initializer_list<juce::String> items)
{
    juce::StringArray out;
    for (const auto& item : items)
        out.add (item);
    return out;
}

inline juce::String dotted (const juce::String& a, const juce::String& b) { return a + dot() + b; }

/** Joins stages with the plan arrow. */
inline juce::String stages (std::initializer_list<juce::String> parts)
{
    juce::StringArray texts;
    for (const auto& p : parts)
        texts.add (p);
    return texts.joinIntoString (arrow());
}
} // namespace plantest
