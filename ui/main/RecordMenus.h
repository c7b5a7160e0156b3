#pragma once

#include "recording/Recorder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace cindral::recmenu
{
/** The idle REC menu's item ids. */
enum IdleId
{
    recordAll = 1,
    recordMainOnly = 2,
    showFolder = 3,
    chooseFolder = 4,
    backToDefault = 5,
    armAll = 6,
    disarmAll = 7
};

/** The running take's REC menu's item ids. */
enum RunningId
{
    saveSoFar = 1,
    stopTake = 2,
    showTakeFolder = 3,
    saveAs = 4,
    addMarker = 5
};

/** What the idle menu shows, read when it opens. */
struct IdleState
{
    juce::String folderText;   ///< "Music / Pondera / Recordings" or the chosen folder's full path
    bool chosenFolderMissing = false;
    bool ownFolder = false;    ///< a folder other than the default is in use
    int armed = 0;             ///< armed channels, right halves of pairs not counted
};

/** How the default folder is named to the user. */
extern const char* const defaultFolderText;

juce::PopupMenu idleMenu (const IdleState& state);
juce::PopupMenu runningMenu (const juce::String& saveFolderPath);

/** The REC button's elapsed time: "m:ss" below an hour, "h:mm:ss" from then on. */
juce::String elapsedLabel (std::uint64_t frames, double sampleRate);

/** What the banner and the REC button say while some of a take's
    destinations have stopped being written. */
struct WriteFailureNotice
{
    bool any = false;          ///< a destination failed
    bool allFailed = false;    ///< nothing is written anywhere any more
    juce::String title, detail;
};

/** The notice for a running take's statistics; `any` false while every
    destination is written. */
WriteFailureNotice writeFailureNotice (const halvo::RecorderStats& stats);

/** A take folder's name: the take name made file-safe, then " %Y-%m-%d %H-%M". */
juce::String takeFolderName (const juce::String& takeName, juce::Time localTime);
/** `name` in `parent`, or when that is taken "name (2)", "name (3)" ... (a
    name that already ends in such a number counts on from it). */
juce::File freeChild (const juce::File& parent, const juce::String& name);
} // namespace cindral::recmenu
