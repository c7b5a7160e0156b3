#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the add-plug-in search offers, decided from the known-plug-in list
    and the recent list alone. */
namespace cindral::pluginchoice
{
/** The effects of the known list (no instruments): the maker's own first,
    then the others by manufacturer, ignoring case; within one manufacturer
    the known list's order stays. */
juce::Array<juce::PluginDescription> candidates (const juce::Array<juce::PluginDescription>& known);

/** The candidates the recent identifiers name, in the recent list's order;
    identifiers of plug-ins no longer offered are skipped. */
juce::Array<juce::PluginDescription> recentRows (const juce::StringArray& recent,
                                                 const juce::Array<juce::PluginDescription>& candidates);

/** The most recent placements first: `identifier` moved to the front, at
    most `maxRecent`, no duplicates. */
inline constexpr int maxRecent = 8;
juce::StringArray withRecent (juce::StringArray recent, const juce::String& identifier);
} // namespace cindral::pluginchoice
