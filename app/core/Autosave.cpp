/*
 * Keeps the newest autosaved session, the generation before it and a scratch file in the data
 * folder. writeAutosave can first have an unreadable newest file set aside, then lets the caller's
 * function fill the scratch file, and only when that succeeds renames newest to previous and
 * scratch to newest.
 */
#include "app/core/Autosave.h"

namespace cindral::shell
{
juce::File autosaveFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("Autosave.pondera");
}

juce::File moveUnreadableAutosaveAside (const juce::File& autosave, juce::Time now)
{
    const auto name = autosave.getFileNameWithoutExtension() + " unreadable " + now.formatted ("%Y-%m-%d %H-%M-%S");
    const auto target = autosave.getParentDirectory().getNonexistentChildFile (name, autosave.getFileExtension(), false);
    return autosave.moveFileTo (target) ? target : juce::File();
}
juce::File previousAutosaveFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("Autosave previous.pondera");
}

bool writeAutosave (const juce::File& dataFolder, const std::function<bool (const juce::File&)>& write,
                    bool checkNewest, const std::function<bool (const juce::File&)>& readsAsSession,
                    juce::Time now, juce::String& why)
{
    const auto newest = autosaveFile (dataFolder);
    const auto previous = previousAutosaveFile (dataFolder);
    dataFolder.createDirectory();

    // An empty File is how a failed move is reported, so this stops only when the newest exists,
    // doesn't read and can't be moved. Without a readsAsSession function the check is skipped.
    if (checkNewest && newest.existsAsFile() && readsAsSession && ! readsAsSession (newest)
        && moveUnreadableAutosaveAside (newest, now) == juce::File())
    {
        why = "The autosave " + newest.getFullPathName() + " doesn't read as a session and couldn't be moved aside, "
              "so it is kept as it is and not overwritten.";
        return false;
    }

    const auto fresh = dataFolder.getChildFile ("Autosave writing.pondera");
    // Clears what an interrupted earlier run may have left under this name.
    fresh.deleteFile();
    if (! write || ! write (fresh))
    {
        fresh.deleteFile();
        why = "Pondera couldn't write " + newest.getFullPathName() + ".";
        return false;
    }
    // A failed step here still leaves a readable generation: the newest
    // stays when it cannot become the previous one.
    if (newest.existsAsFile())
        newest.moveFileTo (previous);
    // When this fails after the move above succeeded, no newest file remains and the last good
    // copy is the previous one.
    if (! fresh.moveFileTo (newest))
    {
        fresh.deleteFile();
        why = "Pondera couldn't write " + newest.getFullPathName() + ".";
        return false;
    }
    return true;
}
} // namespace cindral::shell
