/*
 * Filters and orders plug-in lists for a search and maintains a short list of recent identifiers.
 * No state is kept here: withRecent returns a new list, and recentRows matches such a list against
 * the descriptions on offer.
 */
#include "ui/main/PluginChoice.h"

#include "ui/PluginSearch.h"

#include <algorithm>

namespace cindral::pluginchoice
{
juce::Array<juce::PluginDescription> candidates (const juce::Array<juce::PluginDescription>& known)
{
    std::vector<juce::PluginDescription> effects;
    for (const auto& d : known)
        if (! d.isInstrument)
            effects.push_back (d);

    std::stable_sort (effects.begin(), effects.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
    {
        const bool ownA = PluginSearch::isOwn (a), ownB = PluginSearch::isOwn (b);
        if (ownA != ownB)
            return ownA;
        return a.manufacturerName.compareIgnoreCase (b.manufacturerName) < 0;
    });
    return juce::Array<juce::PluginDescription> (effects.data(), (int) effects.size());
}

juce::Array<juce::PluginDescription> recentRows (const juce::StringArray& recent,
                                                 const juce::Array<juce::PluginDescription>& offered)
{
    juce::Array<juce::PluginDescription> rows;
    for (const auto& id : recent)
        for (const auto& d : offered)
            if (d.createIdentifierString() == id)
            {
                rows.add (d);
                // Stops at the first match, so an identifier shared by two descriptions still
                // gives one row.
                break;
            }
    return rows;
}

juce::StringArray withRecent (juce::StringArray recent, const juce::String& identifier)
{
    // Removing first turns a repeat into a move: C placed again in A, B, C gives C, A, B.
    recent.removeString (identifier);
    recent.insert (0, identifier);
    // A loop, so a longer list handed in is cut to the limit too.
    while (recent.size() > maxRecent)
        recent.remove (recent.size() - 1);
    return recent;
}
} // namespace cindral::pluginchoice
