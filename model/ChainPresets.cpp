#include "model/ChainPresets.h"
#include "model/ChainPresetFormat.h"

#include "engine/EngineIds.h"
#include "platform/Folders.h"
#include "reading/Reading.h"
#include "reading/StateText.h"

#include <algorithm>

namespace cindral::chainpresets
{
namespace
{
    using format::pluginTag;
    using format::rootTag;
    using format::stateTag;
    const juce::String wrapperTag { "PLUGINDESC" };
    const juce::String defaultApp { "Brightfold" };

    /** Brightfold has written tags in either case over its versions. */
    const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::String& tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;
        return nullptr;
    }

    /** JUCE reads a description only from an element spelt exactly "PLUGIN",
        so an element of another spelling is read through a renamed copy. */
    bool readDescription (const juce::XmlElement& element, juce::PluginDescription& description)
    {
        juce::PluginDescription read;
        bool ok = false;

        if (element.hasTagName (pluginTag))
        {
            ok = read.loadFromXml (element);
        }
        else
        {
            juce::XmlElement copy (element);
            copy.setTagName (pluginTag);
            ok = read.loadFromXml (copy);
        }

        if (! ok || read.name.isEmpty())
            return false;

        description = read;
        return true;
    }

    /** A "PLUGINDESC" child is tried first, either wrapping a nested
        description or being one under another name; then the nested "PLUGIN"
        that this application and Brightfold write. */
    bool descriptionOf (const juce::XmlElement& plugin, juce::PluginDescription& description)
    {
        if (auto* wrapper = firstChildNamed (plugin, wrapperTag))
        {
            if (auto* inner = firstChildNamed (*wrapper, pluginTag))
            {
                if (readDescription (*inner, description))
                    return true;
            }
            else if (readDescription (*wrapper, description))
            {
                return true;
            }
        }

        auto* nested = firstChildNamed (plugin, pluginTag);
        return nested != nullptr && readDescription (*nested, description);
    }

    juce::MemoryBlock stateOf (const juce::XmlElement& plugin)
    {
        juce::MemoryBlock state;
        if (auto* element = firstChildNamed (plugin, stateTag))
        {
            // A damaged state only costs that plug-in its settings: it starts clean.
            state = reading::decodeState (element->getAllSubText().trim()).bytes;
        }
        return state;
    }
} // namespace

juce::String format::chainKind (int chainId)
{
    if (chainid::isMainBus (chainId))
        return "master";
    if (chainid::isAuxBus (chainId))
        return "bus";
    return "channel";
}

juce::File folder()
{
    return platform::libraryFolder().getChildFile ("Brightfold").getChildFile ("Chain Presets");
}

juce::Array<Entry> entriesOf (const juce::XmlElement& root)
{
    juce::Array<Entry> entries;
    for (auto* plugin : root.getChildIterator())
    {
        if (! plugin->getTagName().equalsIgnoreCase (pluginTag))
            continue;

        Entry entry;
        if (! descriptionOf (*plugin, entry.description))
            continue;

        entry.state = stateOf (*plugin);
        entry.bypassed = plugin->getBoolAttribute ("bypassed", false);
        entries.add (entry);
    }
    return entries;
}

std::optional<Preset> read (const juce::File& file, std::unique_ptr<juce::XmlElement>* root)
{
    // One damaged or hostile file in the shared folder only goes unlisted.
    auto xml = reading::xmlFromFile (file, reading::limits::chainPreset).element;
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return std::nullopt;

    Preset preset;
    preset.file = file;
    preset.name = file.getFileNameWithoutExtension();
    preset.kind = xml->getStringAttribute ("kind").trim().toLowerCase();
    preset.from = xml->getStringAttribute ("from");
    preset.app = xml->hasAttribute ("app") ? xml->getStringAttribute ("app") : defaultApp;

    for (const auto& entry : entriesOf (*xml))
        preset.pluginNames.add (entry.description.name);
    preset.pluginCount = preset.pluginNames.size();

    if (root != nullptr)
        *root = std::move (xml);

    return preset;
}

juce::Array<Preset> scan (const juce::File& presetFolder)
{
    juce::Array<Preset> presets;
    if (! presetFolder.isDirectory())
        return presets;

    for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, false, "*" + format::extension))
        if (auto preset = read (file))
            presets.add (*preset);

    std::sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b)
    {
        return a.name.compareNatural (b.name, false) < 0;
    });
    return presets;
}

juce::Array<Preset> forChain (const juce::Array<Preset>& presets, int chainId)
{
    const auto kind = format::chainKind (chainId);
    const bool isChannel = kind == "channel";

    juce::Array<Preset> suited;
    for (const auto& preset : presets)
    {
        const bool fits = preset.kind.isEmpty()
                          || (isChannel ? preset.kind == "channel"
                                        : (preset.kind == "bus" || preset.kind == "master"));
        if (fits)
            suited.add (preset);
    }
    return suited;
}
} // namespace cindral::chainpresets
