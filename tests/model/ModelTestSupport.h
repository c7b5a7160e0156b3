#pragma once

#include "engine/AudioEngine.h"
#include "engine/InsertSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace model_test
{
/** The description of the first plug-in in a VST3 bundle path or an LV2 URI. */
std::unique_ptr<juce::PluginDescription> describe (const juce::String& fileOrIdentifier);

/** A slot holding a freshly loaded plug-in, created on the calling (message) thread. */
std::unique_ptr<cindral::InsertSlot> loadedSlot (const juce::String& fileOrIdentifier);

/** The other maker's test VST3 and the maker's own, in slots. */
std::unique_ptr<cindral::InsertSlot> testPluginSlot();
std::unique_ptr<cindral::InsertSlot> makerPluginSlot();

/** An offline slot with a made-up description, a uid and saved state. */
std::unique_ptr<cindral::InsertSlot> offlineSlot (const juce::String& uid, const juce::String& pluginName,
                                                  const juce::String& maker, const juce::MemoryBlock& state);

/** Sets a parameter by its name to a normalised value; false when there is none. */
bool setParameter (juce::AudioProcessor& plugin, const juce::String& name, float normalised);
float getParameter (juce::AudioProcessor& plugin, const juce::String& name);

/** Puts n channels in use without a device. */
void useChannels (cindral::AudioEngine& engine, int n);
} // namespace model_test
