#include "tests/engine/EngineTestSupport.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace engine_test
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& fileOrIdentifier)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (fileOrIdentifier))
            format->findAllTypesForFile (found, fileOrIdentifier);
    if (found.isEmpty())
        return {};

    juce::String error;
    auto instance = formats.createPluginInstance (*found[0], 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::PluginDescription describe (const juce::String& fileOrIdentifier)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (fileOrIdentifier))
            format->findAllTypesForFile (found, fileOrIdentifier);
    EXPECT_FALSE (found.isEmpty()) << fileOrIdentifier;
    return found.isEmpty() ? juce::PluginDescription() : *found[0];
}

std::unique_ptr<cindral::InsertSlot> slotWith (const juce::String& fileOrIdentifier)
{
    auto slot = std::make_unique<cindral::InsertSlot>();
    auto plugin = loadPlugin (fileOrIdentifier);
    if (plugin != nullptr)
        slot->description = plugin->getPluginDescription();
    slot->setPlugin (std::move (plugin));
    return slot;
}

std::unique_ptr<cindral::InsertSlot> testPluginSlot()
{
    return slotWith (testing_support::testPluginBundle().getFullPathName());
}

void setParameter (juce::AudioProcessor& plugin, const juce::String& name, float normalised)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
        {
            p->setValue (normalised);
            return;
        }
    ADD_FAILURE() << "no parameter " << name;
}

void setMode (juce::AudioProcessor& plugin, int mode)
{
    setParameter (plugin, "Mode", (float) mode / 7.0f);
}

Signal::Signal (int numSamples, float left, float right) : buffer (2, numSamples)
{
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    pointers[0] = buffer.getWritePointer (0);
    pointers[1] = buffer.getWritePointer (1);
}

std::unique_ptr<cindral::InsertSlot> offlineSlot (const juce::String& uid)
{
    auto slot = std::make_unique<cindral::InsertSlot>();
    slot->uid = uid;
    return slot;
}

juce::StringArray uidsOf (const cindral::InsertChain& chain)
{
    juce::StringArray uids;
    for (int i = 0; auto* slot = chain.getSlot (i); ++i)
        uids.add (slot->uid);
    return uids;
}
} // namespace engine_test
