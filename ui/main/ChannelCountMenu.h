#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How many channel strips the session has: the menu under the channel-count
    button, and how a typed count is read. */
namespace cindral::channelcount
{
enum Id : int
{
    matchInterface = 1,   ///< follow the device's inputs (requested count 0)
    otherNumber = 2,      ///< ask for a number
    fixedBase = 100       ///< fixedBase + n: exactly n channels
};

/** The menu for a device with `deviceInputs` inputs while `requested`
    channels are asked for (0: following the device). */
juce::PopupMenu menu (int deviceInputs, int requested);

/** The requested count an item id stands for, or -1 for otherNumber and ids
    the menu does not have. */
int requestedFor (int id);

/** A typed count: leading blanks, an optional sign, then digits up to the
    first other character (none read as 0), limited to 1..128. */
int parseCount (const juce::String& text);
} // namespace cindral::channelcount
