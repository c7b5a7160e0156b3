#include "model/ChainPresets.h"
#include "model/ChainPresetFormat.h"

#include "engine/AudioEngine.h"

namespace cindral::chainpresets
{
namespace
{
    /** What the slot would load with now: a running plug-in's own state (a
        sandboxed one asks its worker), or what an offline slot holds. */
    juce::MemoryBlock stateOf (InsertSlot& slot)
    {
        if (slot.plugin == nullptr)
            return slot.savedState;
        juce::MemoryBlock state;
        slot.plugin->getStateInformation (state);
        return state;
    }

    std::unique_ptr<juce::XmlElement> entryFor (InsertSlot& slot)
    {
        auto entry = std::make_unique<juce::XmlElement> (format::pluginTag);
        entry->setAttribute ("bypassed", slot.bypassed.load() ? "1" : "0");
        entry->addChildElement (slot.description.createXml().release());
        entry->createNewChildElement (format::stateTag)->addTextElement (stateOf (slot).toBase64Encoding());
        return entry;
    }
} // namespace

juce::File fileFor (const juce::File& presetFolder, const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName (name.trim());
    if (legal.trim().isEmpty())
        return {};
    return presetFolder.getChildFile (legal + format::extension);
}

SaveResult save (AudioEngine& engine, int chainId, const juce::String& name, const juce::File& presetFolder)
{
    SaveResult result;
    auto* chain = engine.chainFor (chainId);
    if (chain == nullptr || chain->getNumSlots() == 0)
    {
        result.error = "There are no plugins here to save.";
        return result;
    }

    const auto file = fileFor (presetFolder, name);
    if (file == juce::File())
    {
        result.error = "Give the preset a name.";
        return result;
    }

    juce::XmlElement root (format::rootTag);
    root.setAttribute ("version", "1");
    root.setAttribute ("kind", format::chainKind (chainId));
    root.setAttribute ("from", engine.chainName (chainId));
    root.setAttribute ("app", "Pondera");
    for (int i = 0; i < chain->getNumSlots(); ++i)
        if (auto* slot = chain->getSlot (i))
            root.addChildElement (entryFor (*slot).release());

    // writeTo goes through a temporary file, so a failed write leaves any
    // earlier preset of this name whole.
    if (! presetFolder.createDirectory() || ! root.writeTo (file))
    {
        result.error = "Couldn't write the preset in " + presetFolder.getFullPathName();
        return result;
    }
    result.file = file;
    return result;
}
} // namespace cindral::chainpresets
