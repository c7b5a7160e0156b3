/*
 * Builds insert slots and reaches plug-in parameters for the model tests. Loaded slots go from a
 * path or identifier through describe to loadPlugin, while offline slots are filled in by hand and
 * hold no plug-in. What cannot be found is reported by the return value, so the calling test has
 * to check it.
 */
#include "tests/model/ModelTestSupport.h"

#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

namespace model_test
{
std::unique_ptr<juce::PluginDescription> describe (const juce::String& fileOrIdentifier)
{
    auto description = testing_support::describePlugin (fileOrIdentifier);
    if (description.name.isEmpty())
        return {};
    return std::make_unique<juce::PluginDescription> (description);
}

// Does not return null: without a description the caller gets an empty slot, so the thing to test
// is slot->plugin.
std::unique_ptr<cindral::InsertSlot> loadedSlot (const juce::String& fileOrIdentifier)
{
    auto slot = std::make_unique<cindral::InsertSlot>();
    auto description = describe (fileOrIdentifier);
    if (description == nullptr)
        return slot;

    slot->description = *description;
    slot->setPlugin (testing_support::loadPlugin (*description));
    return slot;
}

std::unique_ptr<cindral::InsertSlot> testPluginSlot()
{
    return loadedSlot (testing_support::testPluginBundle().getFullPathName());
}

std::unique_ptr<cindral::InsertSlot> makerPluginSlot()
{
    return loadedSlot (testing_support::makerTestPluginBundle().getFullPathName());
}

// The ids are the same in every slot made here, so two of them differ by name, maker and the path
// built from the name.
std::unique_ptr<cindral::InsertSlot> offlineSlot (const juce::String& uid, const juce::String& pluginName,
                                                  const juce::String& maker, const juce::MemoryBlock& state)
{
    auto slot = std::make_unique<cindral::InsertSlot>();
    slot->uid = uid;
    slot->description.name = pluginName;
    slot->description.descriptiveName = pluginName;
    slot->description.manufacturerName = maker;
    slot->description.pluginFormatName = "VST3";
    slot->description.fileOrIdentifier = "/nowhere/" + pluginName + ".vst3";
    slot->description.uniqueId = 1234;
    slot->description.deprecatedUid = 1234;
    slot->savedState = state;
    slot->offlineReason = "Not installed";
    return slot;
}

bool setParameter (juce::AudioProcessor& plugin, const juce::String& name, float normalised)
{
    auto* parameter = testing_support::findParameter (plugin, name);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (normalised);
    return true;
}

// -1 lies outside the normalised range of 0 to 1, so a missing parameter cannot pass for a real
// value.
float getParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    auto* parameter = testing_support::findParameter (plugin, name);
    return parameter != nullptr ? parameter->getValue() : -1.0f;
}

void useChannels (cindral::AudioEngine& engine, int n)
{
    // Sets only the active count, so n may not exceed the channel records the engine already has.
    engine.activeChannelCount = n;
}
} // namespace model_test
