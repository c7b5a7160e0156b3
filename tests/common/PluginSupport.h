#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace testing_support
{
/** The description of the first plug-in in a VST3 bundle path or under an LV2
    URI, through JUCE's VST3 and LV2 hosts; empty (no name) when there is none. */
juce::PluginDescription describePlugin (const juce::String& fileOrIdentifier);

/** Loads the first plug-in of a VST3 bundle path or an LV2 URI in this process.
    Must be called on the message thread. Null when it cannot be loaded, with
    the host's reason in `error` when one is given (left empty when no plug-in
    was found there at all). */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& fileOrIdentifier,
                                                       double sampleRate = 48000.0, int blockSize = 512,
                                                       juce::String* error = nullptr);

/** Loads the plug-in a description names, in this process, on the message thread. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::PluginDescription& description,
                                                       double sampleRate = 48000.0, int blockSize = 512,
                                                       juce::String* error = nullptr);

/** A plug-in's parameter by its name, or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name);

/** Sets a parameter by its name to a normalised value; false when there is none. */
bool setParameter (juce::AudioProcessor& plugin, const juce::String& name, float normalised);
} // namespace testing_support
