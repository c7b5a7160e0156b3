#pragma once

#include <juce_core/juce_core.h>

/** The autosaved session in the data folder. */
namespace cindral::shell
{
/** "Autosave.pondera" in the data folder. */
juce::File autosaveFile (const juce::File& dataFolder);

/** Moves an autosave that does not read as a session out of the way, to
    "Autosave unreadable <date time>.pondera" beside it (numbered when that
    name is taken), so the next autosave cannot overwrite what may be the
    user's only copy of a mix. Returns the new file, or {} when the move failed. */
juce::File moveUnreadableAutosaveAside (const juce::File& autosave, juce::Time now);
} // namespace cindral::shell
