/*
 * Builds preset XML by hand and writes it to disk, without using the application's own preset
 * code. A test makes a root, adds plug-in elements to it and saves it; the returned elements
 * belong to the caller until they are added to a parent.
 */
#include "ChainPresetFixtures.h"

namespace preset_fixtures
{
juce::PluginDescription madeUpPlugin (const juce::String& name, const juce::String& maker)
{
    juce::PluginDescription description;
    description.name = name;
    description.descriptiveName = name;
    description.manufacturerName = maker;
    description.pluginFormatName = "VST3";
    // The path points nowhere, so the plug-in cannot be loaded from it.
    description.fileOrIdentifier = "/nowhere/" + name + ".vst3";
    description.uniqueId = 0x1234;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    return description;
}

std::unique_ptr<juce::XmlElement> pluginElement (const juce::PluginDescription& description,
                                                 const juce::MemoryBlock& state, bool bypassed)
{
    auto element = std::make_unique<juce::XmlElement> ("PLUGIN");
    element->setAttribute ("bypassed", bypassed);
    // The parent element takes ownership of the released child and deletes it.
    element->addChildElement (description.createXml().release());
    // The state is binary, so it is stored as Base64 text.
    if (! state.isEmpty())
        element->createNewChildElement ("STATE")->addTextElement (state.toBase64Encoding());
    return element;
}

std::unique_ptr<juce::XmlElement> presetRoot (const char* kind, const char* app, const juce::String& tag)
{
    auto root = std::make_unique<juce::XmlElement> (tag);
    root->setAttribute ("version", 1);
    // A null leaves the attribute out altogether, which differs from an empty one.
    if (kind != nullptr)
        root->setAttribute ("kind", kind);
    root->setAttribute ("from", "Lead Vox");
    if (app != nullptr)
        root->setAttribute ("app", app);
    return root;
}

juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::XmlElement& root)
{
    auto file = folder.getChildFile (name + ".halvochain");
    file.replaceWithText (root.toString());
    return file;
}
} // namespace preset_fixtures
