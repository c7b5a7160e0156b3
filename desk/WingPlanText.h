#pragma once

#include "desk/DeskPlan.h"
#include "desk/WingState.h"

/** Helpers the WING planners share: labels, pair texts and the rule that a
    plan only carries values that differ from the desk's. */
namespace cindral::wing
{
/** The channel number, then two blanks and the name when it has one. */
juce::String label (int channel, const ChannelState& state);

/** `a`, or `a`/`a+1` for a stereo pair. */
juce::String pairText (int a, bool stereo);

/** "card" for the module-slot card, otherwise "USB". */
juce::String ioWordFor (const juce::String& io);

/** Appends `path` = `wanted` to the plan unless the desk already has that value. */
void setIfDifferent (Plan& plan, const juce::String& path, const osc::Arg& current, const osc::Arg& wanted);

/** True when two arguments hold the same value of the same type. */
bool sameValue (const osc::Arg& a, const osc::Arg& b);
} // namespace cindral::wing
