#pragma once

#include "desk/DeskDriver.h"

namespace cindral::wing
{
/** Sends every change of `plan` in order, then reads each distinct path
    back once (the later value wins when a path repeats), sends a value the
    desk did not take once more, and lists what still differs in `problems`,
    naming the desk as `deskWord` ("WING", "X32"). Never stops early: one
    stubborn value must not leave the rest of a re-patch unsent. True when
    every value reads back as wanted. `shouldStop`, asked before each
    read-back, ends the check early (false, with a line saying so) for a job
    whose window is closing; so does the link's own stop check. Every change
    is sent all the same (sending never waits), so a stopped apply leaves
    the desk with the whole plan, only unchecked. */
bool apply (Link& link, const Plan& plan, juce::StringArray& problems,
            const remote::Progress& progress, const juce::String& deskWord = "WING",
            const std::function<bool()>& shouldStop = {});

/** How many of `values`, in order, the desk shows now, asking each once and
    stopping at the first it does not show (or does not answer). Sends nothing. */
int countShown (Link& link, const std::vector<Change>& values);

/** The values of `values` the desk shows now, asking each once. Sends nothing. */
std::vector<Change> shownValues (Link& link, const std::vector<Change>& values);

/** The problem line of a check that a stop ended early. */
juce::String stoppedCheckText();
} // namespace cindral::wing
