#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral::keys
{
/** What a key press asks the main window for. */
enum class Action
{
    none,
    functionKey,     ///< F1-F8 without modifiers: a user key, when one is bound (see `functionKey`)
    selectLeft,
    selectRight,
    selectLeftExtend,
    selectRightExtend,
    find,
    saveAs,
    save,
    newSession,
    openSession,
    closeSession,    ///< used only when closing to the home screen happened
    selectAll,
    sceneGo,
    sceneBack,
    quit             ///< the application menu's Quit; the window decides whether it may
};

/** Where the window stands when the key arrives. */
struct Context
{
    bool locked = false;         ///< volunteer mode
    bool welcomeShown = false;
};

/** The binding of one key press; the first row that applies decides. An F
    key with no user key bound to it is tried against the rest (none of
    which applies) by the caller. */
Action actionFor (const juce::KeyPress& key, Context context);

/** 1 to 8 for F1 to F8, 0 for any other key. */
int functionKey (const juce::KeyPress& key);
} // namespace cindral::keys
