/*
 * Finds and loads plug-ins in the calling process through JUCE's default formats, and reaches
 * their parameters by name. Loading from a path or identifier first gets a description, then hands
 * it to the other overload. Describing and loading each build their own format manager, so nothing
 * is shared between calls.
 */
#include "tests/common/PluginSupport.h"

namespace testing_support
{
juce::PluginDescription describePlugin (const juce::String& fileOrIdentifier)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (auto* format : formats.getFormats())
    {
        if (! format->fileMightContainThisPluginType (fileOrIdentifier))
            continue;
        // Owns the descriptions found, so the first is returned by value before the array deletes
        // it.
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, fileOrIdentifier);
        if (! found.isEmpty())
            return *found[0];
    }
    return {};
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& fileOrIdentifier,
                                                       double sampleRate, int blockSize, juce::String* error)
{
    const auto description = describePlugin (fileOrIdentifier);
    // Returns before `error` is written, so the caller's string keeps what it held.
    if (description.name.isEmpty())
        return {};
    return loadPlugin (description, sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::PluginDescription& description,
                                                       double sampleRate, int blockSize, juce::String* error)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String reason;
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, reason);
    if (error != nullptr)
        *error = reason;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    // The first match wins when names repeat. Names are requested with a limit of 64 characters,
    // so a longer one may not match.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

bool setParameter (juce::AudioProcessor& plugin, const juce::String& name, float normalised)
{
    auto* parameter = findParameter (plugin, name);
    if (parameter == nullptr)
        return false;
    parameter->setValue (normalised);
    return true;
}
} // namespace testing_support
