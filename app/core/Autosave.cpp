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
} // namespace cindral::shell
