#pragma once

#include "model/UserKeys.h"

#include <vector>

/** What the editor's target list box offers for a kind, and what a choice
    stores in the key. */
namespace cindral::userkeys
{
/** One plug-in as the editor lists it. */
struct PluginRef
{
    int chain = 0;              ///< channel 0..127, mix 1000..1007, Main 2000
    juce::String chainName;
    juce::String pluginName;
    juce::String uid;
};

/** What the mix offers now. */
struct TargetSources
{
    std::vector<std::pair<int, juce::String>> mixes;   ///< places in use with their names
    juce::StringArray scenes;
    std::vector<PluginRef> plugins;                     ///< in list order
};

struct TargetEntry
{
    juce::String text;
    int id = 0;
    bool placeholder = false;   ///< "No scenes yet" and the like: shown, never chosen
};

struct TargetBox
{
    std::vector<TargetEntry> entries;
    int selected = 0;           ///< the id to show; 0 for none
    int target = -1;            ///< the key's target, brought into range where the kind has one
};

/** The box for a key; kinds without a target list give no entries. */
TargetBox targetsFor (const UserKey& key, const TargetSources& sources);

/** Stores the chosen entry in the key; false (and nothing changed) for a
    placeholder or an id the box does not hold. */
bool chooseTarget (UserKey& key, const TargetBox& box, int id);
} // namespace cindral::userkeys
