#pragma once

#include "sandbox/PluginControls.h"

#include <vector>

/** Finding the control that carries a delay plug-in's time or tempo. */
namespace cindral::userkeys
{
/** How well a control looks like a delay time (up to 5) or a tempo (up to
    6); 0 for anything a key must not drive (switches, feedback times, mix
    levels, note-value pickers). */
struct DelayScore
{
    int score = 0;
    bool tempo = false;
};
DelayScore scoreDelayControl (const controls::Control& control);

/** The control a delay key sets: the highest score above 0, the first of
    equals. `found` is false when nothing scored. */
struct DelayChoice
{
    bool found = false;
    int param = -1;          ///< the control's parameter index
    juce::String name;
    bool ms = true;          ///< a time control; false: a tempo control
};
DelayChoice chooseDelayControl (const std::vector<controls::Control>& list);

/** The note values a delay can follow, in menu order. */
struct NoteValue
{
    double beats;
    const char* label;
};
const std::vector<NoteValue>& noteValues();

/** The menu entry (0-based) that matches a note within 0.001 beats, or -1. */
int noteIndex (double beats);

/** The pill text of a time delay: the matching label or "0.42 beats". */
juce::String noteText (double beats);
} // namespace cindral::userkeys
