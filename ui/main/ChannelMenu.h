#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The context menu of an input channel, as data: built from a small state
    and answered by item id, so that it is read and driven without a screen. */
namespace cindral::channelmenu
{
/** Item ids; a palette colour i is colourBase + i. */
enum Id : int
{
    rename = 1,
    sendToMain = 2,
    recallSafe = 3,
    input = 4,
    insertBefore = 60,
    insertAfter = 61,
    insertStereoAfter = 62,
    duplicate = 63,
    remove = 64,
    audioIO = 65,
    colourAllByName = 90,
    selectSameColour = 91,
    colourBase = 100,
    outputs = 200
};

/** What the menu shows of the clicked channel and the channels it acts on. */
struct State
{
    juce::String name;       ///< the clicked channel's
    int count = 1;           ///< the menu's channels
    juce::Colour colour;     ///< the clicked channel's
    bool toMain = true;
    bool recallSafe = false;
};

/** The palette entry of a colour item id, or -1 for any other id. */
int paletteIndexOf (int id);

/** The colour sub-menu: one coloured item per palette entry (ticked when it
    is `current`), then colour-all-by-name and select-this-colour. */
juce::PopupMenu colourMenu (juce::Colour current);

/** The whole menu. `addPresets` adds the chain preset sub-menu in its place
    (the Plugins section); it may be empty. */
juce::PopupMenu build (const State& state, const std::function<void (juce::PopupMenu&)>& addPresets);
} // namespace cindral::channelmenu
