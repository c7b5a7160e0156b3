// The known-plug-in list keeps the order its plug-ins were found in, through
// a scan and through any number of stores and restores.

#include "engine/PluginListOrder.h"

#include <gtest/gtest.h>

namespace
{
juce::PluginDescription plugin (const juce::String& name, const juce::String& maker)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/usr/lib/vst3/" + name + ".vst3";
    d.uniqueId = name.hashCode();
    d.deprecatedUid = d.uniqueId;
    return d;
}

juce::String namesOf (const juce::Array<juce::PluginDescription>& list)
{
    juce::StringArray names;
    for (const auto& d : list)
        names.add (d.name);
    return names.joinIntoString (",");
}

TEST (PluginListOrder, FirstFoundFirstAfterAScanAndEveryRestart)
{
    juce::KnownPluginList list;
    for (const auto* name : { "Air", "Bass", "Comp", "Delay" })   // a scan, in file order
        ASSERT_TRUE (list.addType (plugin (name, "Calf")));
    list.addToBlacklist ("/usr/lib/vst3/Broken.vst3");
    EXPECT_EQ (namesOf (cindral::pluginlist::inOrderFound (list)), "Air,Bass,Comp,Delay");

    for (int start = 1; start <= 3; ++start)
    {
        const auto stored = list.createXml();
        ASSERT_NE (stored, nullptr);
        juce::KnownPluginList next;
        cindral::pluginlist::restore (next, *stored);
        EXPECT_EQ (namesOf (cindral::pluginlist::inOrderFound (next)), "Air,Bass,Comp,Delay") << "start " << start;
        EXPECT_TRUE (next.getBlacklistedFiles().contains ("/usr/lib/vst3/Broken.vst3")) << "start " << start;
        EXPECT_EQ (next.createXml()->toString(), stored->toString()) << "stored alike at start " << start;
        list.clear();
        cindral::pluginlist::restore (list, *stored);
    }

    // A plug-in found later comes after the others.
    ASSERT_TRUE (list.addType (plugin ("Amp", "Calf")));
    EXPECT_EQ (namesOf (cindral::pluginlist::inOrderFound (list)), "Air,Bass,Comp,Delay,Amp");
}
} // namespace
