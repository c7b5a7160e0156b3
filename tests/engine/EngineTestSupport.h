#pragma once

#include "engine/InsertChain.h"
#include "engine/InsertSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace engine_test
{
/** Loads the first plug-in of a VST3 bundle path or an LV2 URI, on the calling (message) thread. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& fileOrIdentifier);

/** The description of the first plug-in of a VST3 bundle path or an LV2 URI. */
juce::PluginDescription describe (const juce::String& fileOrIdentifier);

/** A slot holding a freshly loaded plug-in (null plug-in when loading failed). */
std::unique_ptr<cindral::InsertSlot> slotWith (const juce::String& fileOrIdentifier);

/** The project's test VST3 in a slot. */
std::unique_ptr<cindral::InsertSlot> testPluginSlot();

/** Sets a parameter of a plug-in by its name to a normalised value. */
void setParameter (juce::AudioProcessor& plugin, const juce::String& name, float normalised);

/** Sets the test plug-in's "Mode" choice (Pass, NaN, Huge, Busy, ...). */
void setMode (juce::AudioProcessor& plugin, int mode);

/** A two-channel signal for driving a chain directly. */
struct Signal
{
    Signal (int numSamples, float left, float right);
    float* const* channels() { return pointers; }
    juce::AudioBuffer<float> buffer;
    float* pointers[2];
};

/** A small offline slot, recognisable by its uid. */
std::unique_ptr<cindral::InsertSlot> offlineSlot (const juce::String& uid);

/** The uids of a chain's slots, in order. */
juce::StringArray uidsOf (const cindral::InsertChain& chain);
} // namespace engine_test
