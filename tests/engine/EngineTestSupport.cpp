/*
 * Builds the slots, plug-ins and signals that the engine tests hand to an insert chain. Plug-ins
 * are loaded through testing_support, and a failed load or a missing parameter is recorded as a
 * non-fatal test failure, so the test runs on and has to check for null itself. Loaded slots pass
 * through slotWith, while offlineSlot gives slots told apart by uid alone.
 */
#include "tests/engine/EngineTestSupport.h"

#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace engine_test
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& fileOrIdentifier)
{
    juce::String error;
    auto instance = testing_support::loadPlugin (fileOrIdentifier, 48000.0, 512, &error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::PluginDescription describe (const juce::String& fileOrIdentifier)
{
    const auto description = testing_support::describePlugin (fileOrIdentifier);
    EXPECT_TRUE (description.name.isNotEmpty()) << fileOrIdentifier;
    return description;
}

std::unique_ptr<cindral::InsertSlot> slotWith (const juce::String& fileOrIdentifier)
{
    auto slot = std::make_unique<cindral::InsertSlot>();
    auto plugin = loadPlugin (fileOrIdentifier);
    // The description has to be read before the move below empties the pointer.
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
    if (! testing_support::setParameter (plugin, name, normalised))
        ADD_FAILURE() << "no parameter " << name;
}

void setMode (juce::AudioProcessor& plugin, int mode)
{
    // Index 7 is the top of the normalised range, so mode 0 gives 0.0, mode 2 about 0.286 and mode
    // 7 gives 1.0.
    setParameter (plugin, "Mode", (float) mode / 7.0f);
}

Signal::Signal (int numSamples, float left, float right) : buffer (2, numSamples)
{
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    // These lead into this object's own buffer and are set once, so the buffer must not be resized
    // while channels() is in use.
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
    // The first null slot ends the loop, so no separate count is needed.
    for (int i = 0; auto* slot = chain.getSlot (i); ++i)
        uids.add (slot->uid);
    return uids;
}
} // namespace engine_test
