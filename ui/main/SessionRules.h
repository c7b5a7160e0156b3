#pragma once

#include <juce_core/juce_core.h>

/** The decisions behind the session commands and the start page that need no
    window: the recent list, the name Save as writes, the texts of the start
    page's last-mix card. */
namespace cindral::sessionrules
{
/** The session file extension, with its dot. */
inline constexpr const char* extension = ".pondera";

/** Most recent sessions kept in the "recentSessions" setting. */
inline constexpr int maxRecent = 8;

/** `list` with `path` put at the front: earlier copies of the same text go
    (exact, case-sensitive), blank lines go, and the list is cut to maxRecent. */
juce::StringArray remembered (juce::StringArray list, const juce::String& path);

/** The file Save as writes for a chosen file: the chosen file when its name
    already ends in the session extension (any letter case), else the chosen
    name with the extension appended, so that "Service 10.5" never loses ".5"
    and a different file is never written over without asking. */
juce::File withSessionExtension (const juce::File& chosen);

/** The start page's continue button: "Continue " and the title (a leading
    "Your " becomes "your ") when a last mix exists, else "Go to the mixer". */
juce::String continueText (const juce::String& lastMixTitle, bool lastMixAvailable);
} // namespace cindral::sessionrules
