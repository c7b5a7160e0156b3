#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** How the main window reads its own settings: each rule names what a
    missing or damaged value becomes, so a bad settings file never stops the
    window from opening. */
namespace cindral::mainsettings
{
/** The application version; "learn.seen" holding it means the learn panel
    was opened in this version. */
inline constexpr const char* version = "0.31.0";

/** The top bar's help badge shows until the learn panel was seen in this version. */
bool showsLearnBadge (const juce::String& learnSeen);

/** One entry per line, blank lines dropped, the stored order kept. */
juce::StringArray nonBlankLines (const juce::String& text);

/** The routing remembered per device: the stored tree when it parses as a
    "DeviceRouting" document, otherwise an empty one. */
juce::ValueTree routingMemoryFrom (const juce::String& xmlText);

/** The remote's PIN to use: the stored one when it is exactly four ASCII
    digits, otherwise a new one from the operating system's random source
    (`isNew`: store it). A stored PIN of four other characters would leave
    the server with fewer than four digits, or none, which no phone could
    ever match, so it is replaced too. */
struct PinChoice
{
    juce::String pin;
    bool isNew = false;
};
PinChoice choosePin (const juce::String& stored);
} // namespace cindral::mainsettings
