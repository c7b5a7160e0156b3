#pragma once

#include "tests/common/StubProcessor.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"

#include "engine/AudioEngine.h"

namespace main_test
{
/** A plug-in that only has a name (and, when asked, a sidechain input). */
class NamedPlugin : public testing_support::StubProcessor<juce::AudioPluginInstance>
{
public:
    explicit NamedPlugin (const juce::String& n, bool sidechain = false)
        : StubProcessor (sidechain ? BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                     .withInput ("Sidechain", juce::AudioChannelSet::stereo())
                                                     .withOutput ("Out", juce::AudioChannelSet::stereo())
                                   : BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                     .withOutput ("Out", juce::AudioChannelSet::stereo())),
          name (n) {}
    const juce::String getName() const override { return name; }
    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = name; }

    juce::String name;
};

/** The controller with a recorder in place of the screen, and slots put
    straight into the engine's chains. */
class SlotFixture : public ControllerFixture
{
protected:
    cindral::MainComponent& window()
    {
        auto& w = build();
        auto recorder = std::make_unique<RecordedEffects>();
        fx = recorder.get();
        w.useEffects (std::move (recorder));
        return w;
    }

    /** A slot at the end of a chain: running a NamedPlugin, or held offline
        for a plug-in that is installed nowhere. */
    cindral::InsertSlot& put (int chainId, const juce::String& name, bool running = true, bool sidechain = false)
    {
        auto slot = std::make_unique<cindral::InsertSlot>();
        slot->description.name = name;
        slot->description.pluginFormatName = "VST3";
        slot->description.fileOrIdentifier = "/nowhere/" + name + ".vst3";
        if (running)
            slot->setPlugin (std::make_unique<NamedPlugin> (name, sidechain));
        slot->hasSidechainBus = sidechain;
        auto* raw = slot.get();
        engine->chainFor (chainId)->addInsert (std::move (slot), -1);
        return *raw;
    }

    /** The names of a chain's plug-ins, joined with ",". */
    juce::String names (int chainId) const
    {
        juce::StringArray all;
        const auto* chain = engine->chainFor (chainId);
        for (int i = 0; i < chain->getNumSlots(); ++i)
            all.add (chain->getSlot (i)->description.name);
        return all.joinIntoString (",");
    }

    /** A made-up effect in the known list, so that the add-plug-in search has something to offer. */
    juce::PluginDescription knownEffect (const juce::String& name, const juce::String& maker = "Nobody")
    {
        juce::PluginDescription d;
        d.name = name;
        d.manufacturerName = maker;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/nowhere/" + name + ".vst3";
        engine->knownPlugins.addType (d);
        return d;
    }

    /** Every item of a recorded menu, sub-menus included, as "id:text". */
    static juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (const auto& item : RecordedEffects::items (menu))
            if (! item.isSeparator)
                texts.add (juce::String (item.itemID) + ":" + item.text);
        return texts;
    }

    static const juce::PopupMenu::Item* findItem (const std::vector<juce::PopupMenu::Item>& items, int id)
    {
        for (const auto& item : items)
            if (item.itemID == id && ! item.isSectionHeader)
                return &item;
        return nullptr;
    }

    RecordedEffects* fx = nullptr;
    juce::Component anchor;
};
} // namespace main_test
