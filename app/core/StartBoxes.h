#pragma once

#include <juce_core/juce_core.h>

/** The words of the boxes start-up shows about the session it brought back,
    made from what it found, so that each case can be read in a table. */
namespace cindral::shell
{
struct StartBox
{
    juce::String title, text;
};

/** How the mix plays right after start-up, as far as a listener can tell. */
struct HeardFacts
{
    int channels = 0;            ///< channels in use (right halves of pairs aside)
    int toMain = 0;              ///< of those, the ones that go to Main L/R
    bool mixesInPondera = false; ///< every channel to Main and Main fed by them
    bool oneToOne = false;       ///< each channel back on its own output, nothing to Main
    bool unityFaders = false;    ///< every fader on the way to Main at 0 dB
    int mainOutLeft = -1, mainOutRight = -1;   ///< 0-based device outputs, negative for none
    bool mainMuted = false;
    bool outputsHeld = false;
};

/** One sentence that says what the room hears now. */
juce::String whatIsHeard (const HeardFacts& facts);

/** What start-up found of the autosave when a generation did not read. */
struct DamagedAutosave
{
    bool safeMode = false;             ///< the last run did not end cleanly
    juce::Time olderRestored;          ///< when the generation that came back was saved; {} when none came back
    juce::Array<juce::File> keptAside; ///< the damaged generations, where they were moved, newest first
    juce::Array<juce::File> notMoved;  ///< damaged generations that could not be moved aside
    int damaged = 1;                   ///< how many generations did not read
    juce::String heard;                ///< whatIsHeard, for when nothing came back
};

/** The box about a damaged autosave: the earlier generation restored, or
    nothing restored with what the room now hears; every damaged file named
    where it was kept; and, after an unclean exit with a mix back, that the
    third-party plug-ins are held back and how to start them. */
StartBox damagedAutosaveBox (const DamagedAutosave& found);

/** The box after an unclean exit whose autosave came back whole. */
StartBox recoveredSessionBox();
} // namespace cindral::shell
