#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Preset files written the way Brightfold and this application write them,
    so that reading is tested against the shared format rather than against
    our own reader. */
namespace preset_fixtures
{
/** A description of a plug-in that no format can find. */
juce::PluginDescription madeUpPlugin (const juce::String& name, const juce::String& maker = "Nobody Audio");

/** One "PLUGIN" element: the nested description, "STATE" when `state` is not empty, "bypassed". */
std::unique_ptr<juce::XmlElement> pluginElement (const juce::PluginDescription& description,
                                                 const juce::MemoryBlock& state = {}, bool bypassed = false);

/** A root element with "version", "kind", "from" and "app" (left out when null). */
std::unique_ptr<juce::XmlElement> presetRoot (const char* kind = "channel", const char* app = "Brightfold",
                                              const juce::String& tag = "HALVOCHAIN");

/** Writes `root` as `name` + ".halvochain" into `folder`. */
juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::XmlElement& root);
} // namespace preset_fixtures
