#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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
/** "Autosave previous.pondera" beside it: the generation before the newest,
    restored when the newest does not read. */
juce::File previousAutosaveFile (const juce::File& dataFolder);

/** Writes a new autosave generation through `write` (which writes a session
    to the file it is given): into a file of its own first, then the newest
    becomes the previous generation and the new file the newest, so a write
    cut short never costs the last good copy. When `checkNewest` is set (the
    first autosave of a run) and the newest file does not read as a session
    (`readsAsSession`), it is moved aside as unreadable first; when that move
    fails nothing is written, so the only copy of a mix is never overwritten.
    False with the reason in `why` when nothing new was written. */
bool writeAutosave (const juce::File& dataFolder, const std::function<bool (const juce::File&)>& write,
                    bool checkNewest, const std::function<bool (const juce::File&)>& readsAsSession,
                    juce::Time now, juce::String& why);
} // namespace cindral::shell
