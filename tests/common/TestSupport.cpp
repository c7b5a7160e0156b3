#include "tests/common/TestSupport.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace testing_support
{
juce::File testHome()
{
    return juce::File (juce::String::fromUTF8 (std::getenv ("HOME")));
}

juce::File buildFolder()
{
    return juce::File (PONDERA_BUILD_DIR);
}

juce::File testPluginBundle()
{
    return juce::File (PONDERA_TEST_PLUGIN_FOLDER)
        .getChildFile ("pondera_testplugin_artefacts/" PONDERA_TEST_PLUGIN_CONFIG "/VST3/Pondera Test Plugin.vst3");
}

juce::File makerTestPluginBundle()
{
    return juce::File (PONDERA_TEST_PLUGIN_FOLDER)
        .getChildFile ("pondera_makerplugin_artefacts/" PONDERA_TEST_PLUGIN_CONFIG "/VST3/Pondera Maker Test Plugin.vst3");
}

juce::File builtExecutable (const juce::String& name)
{
    for (auto* folder : { "app", "tools", "tests" })
    {
        juce::Array<juce::File> found;
        buildFolder().getChildFile (folder).findChildFiles (found, juce::File::findFiles, true, name);
        for (auto& f : found)
            if (f.hasFileExtension ("") && f.existsAsFile())
                return f;
    }
    return {};
}

juce::File makeTempFolder (const juce::String& prefix)
{
    auto folder = testHome().getChildFile ("tmp").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

bool pumpMessagesUntil (std::function<bool()> done, int ms)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace testing_support
