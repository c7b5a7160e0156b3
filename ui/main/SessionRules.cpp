/*
 * Text and path rules for sessions, worked out from the arguments alone: the recent list, the name
 * to save under and the continue button's text.
 */
#include "ui/main/SessionRules.h"

namespace cindral::sessionrules
{
juce::StringArray remembered (juce::StringArray list, const juce::String& path)
{
    // Runs from the back, so a removal shifts entries already checked and none is skipped.
    for (int i = list.size(); --i >= 0;)
        if (list[i] == path)
            list.remove (i);
    list.insert (0, path);
    for (int i = list.size(); --i >= 0;)
        if (list[i].trim().isEmpty())
            list.remove (i);
    while (list.size() > maxRecent)
        list.remove (list.size() - 1);
    return list;
}

juce::File withSessionExtension (const juce::File& chosen)
{
    if (chosen.getFileName().endsWithIgnoreCase (extension))
        return chosen;
    return chosen.getSiblingFile (chosen.getFileName() + extension);
}

juce::String continueText (const juce::String& lastMixTitle, bool lastMixAvailable)
{
    if (! lastMixAvailable)
        return "Go to the mixer";
    // "Your last mix" gives "Continue your last mix"; substring (4) keeps the space after "Your".
    const auto title = lastMixTitle.startsWith ("Your ") ? "your" + lastMixTitle.substring (4) : lastMixTitle;
    return "Continue " + title;
}
} // namespace cindral::sessionrules
