#include "engine/PluginListOrder.h"

#include <algorithm>

namespace cindral::pluginlist
{
juce::Array<juce::PluginDescription> inOrderFound (const juce::KnownPluginList& list)
{
    auto types = list.getTypes();
    std::reverse (types.begin(), types.end());
    return types;
}

void restore (juce::KnownPluginList& list, const juce::XmlElement& stored)
{
    // Handed over last to first, each one put in front: the stored order again.
    juce::XmlElement reversed (stored.getTagName());
    for (int i = stored.getNumChildElements(); --i >= 0;)
        reversed.addChildElement (new juce::XmlElement (*stored.getChildElement (i)));
    list.recreateFromXml (reversed);
}
} // namespace cindral::pluginlist
