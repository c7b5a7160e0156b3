#pragma once

#include <juce_core/juce_core.h>

namespace cindral::shell
{
/** The name the start page greets: the typed "userName" setting when there
    is one, else the first word of the system's full name, unless that word is
    a generic account name ("admin", "guest", ...), is the login name itself
    or does not start with a letter. Empty when there is none. */
juce::String greetingName (const juce::String& userNameSetting, const juce::String& fullName,
                           const juce::String& loginName);

/** The start page's recent sessions: the "recentSessions" lines (newest
    first) that are existing files, other than `current`, each once, at most
    four. */
juce::StringArray recentForStartPage (const juce::String& recentSetting, const juce::File& current);
} // namespace cindral::shell
