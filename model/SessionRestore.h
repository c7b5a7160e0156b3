#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace cindral
{
class AudioEngine;
class Bus;
class InsertChain;
}

/** Putting a session document's settings back into the engine. Every
    number passes the checks of SafeValues.h on its way, so a damaged file
    can never hand the audio thread a value it cannot mix. Message thread. */
namespace cindral::session
{
/** How a document is put back. */
struct RestoreOptions
{
    /** Keep every plug-in not made by the maker offline, held back, after an
        unclean exit. */
    bool safeMode = false;

    /** Restored slots keep the new identity they were made with (duplicating
        a channel must not give two slots one uid). */
    bool freshSlotIds = false;
};

/** The one entry restore returns for a document that is not a session. */
inline const char* const notASessionMessage = "This file isn't a Pondera session.";

/** The reason a held-back plug-in shows in its slot. */
inline const char* const heldBackReason = "Held back by Safe Mode after an unexpected shutdown.";

/** The failure list's error text for a plug-in whose saved settings were
    damaged in the file: it is restored with its own defaults instead. */
inline const char* const damagedStateMessage = "Its saved settings were damaged, so it starts with its defaults.";

/** Empties the mix and rebuilds it from a document. Returns one line per
    plug-in that did not load or whose saved settings were damaged
    ("label: plug-in - error"), or only
    notASessionMessage, with the engine untouched, for anything but a session. */
juce::StringArray restore (AudioEngine& engine, const juce::ValueTree& document, RestoreOptions options = {});

/** Sets a chain's effects-off flag and appends one slot per "Insert" child
    (a plug-in that cannot be loaded stays offline with its state). */
void restoreInserts (AudioEngine& engine, InsertChain& chain, const juce::ValueTree& element,
                     const juce::String& label, RestoreOptions options, juce::StringArray& failures);

/** The empty default mix; the session-wide focus and crowd settings stay. */
void resetToDefault (AudioEngine& engine);

/** Applies a "Channel" element's settings to channel index (0..127). Leaves
    the channel's stereo state, output width, effects-off flag and plug-ins. */
void restoreChannelSettings (AudioEngine& engine, int index, const juce::ValueTree& element);

/** Applies a "Main" or "Bus" element's settings; does not set `active`. */
void restoreBusSettings (Bus& bus, const juce::ValueTree& element);

/** Puts channel index back to its defaults, plug-ins removed. */
void resetChannel (AudioEngine& engine, int index);
} // namespace cindral::session
