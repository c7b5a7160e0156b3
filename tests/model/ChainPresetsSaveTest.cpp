// Saving a chain as a preset: the file is what the shared format says, and a
// write, read and load into another chain brings back every plug-in with
// its settings and bypass, a real LV2 compressor's above all.

#include "ChainPresetFixtures.h"

#include "model/ChainPresets.h"

#include "engine/AudioEngine.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;
using namespace preset_fixtures;

namespace
{
// Builds chains in an engine, saves them as presets and loads presets into chains, checking the
// written XML on its own as well as the round trip. Each test gets its own engine and a target
// folder that is only named, not created, so a test can show that a refused save leaves nothing on
// disk. place adds a real plug-in through the engine, while placeOffline adds a slot with a
// description and held state but no instance. Both kinds must survive saving and loading in their
// original order.
struct PresetSaving : ::testing::Test
{
    PresetSaving()
    {
        // Plug-ins load in this process, so the tests can reach their parameters and processBlock
        // directly.
        engine.sandboxThirdParty = false;
        engine.channelCount = 8;
        engine.activeChannelCount = 8;
    }

    /** Puts an installed LV2 plug-in at the end of a chain; null when it is not installed. */
    InsertSlot* place (int chainId, const char* uri)
    {
        juce::String error;
        // An empty name means the plug-in wasn't found. The check comes first, so addPlugin isn't
        // called for it and error stays empty in the message below.
        const auto description = testing_support::describePlugin (uri);
        if (description.name.isEmpty() || ! engine.addPlugin (chainId, description, -1, error))
        {
            // Records the failure without ending the test, so callers must assert on the returned
            // pointer before using it.
            ADD_FAILURE() << "couldn't place " << uri << ": " << error;
            return nullptr;
        }
        // Position -1 appended the plug-in, so the last slot is the new one. The chain keeps
        // ownership of it.
        auto* chain = engine.chainFor (chainId);
        return chain->getSlot (chain->getNumSlots() - 1);
    }

    // No plugin is set on the slot, only what a preset needs to describe it. Ownership passes to
    // the chain.
    void placeOffline (int chainId, const juce::String& name, const juce::MemoryBlock& state)
    {
        auto slot = std::make_unique<InsertSlot>();
        slot->description = madeUpPlugin (name);
        slot->savedState = state;
        engine.chainFor (chainId)->addInsert (std::move (slot), -1);
    }

    AudioEngine engine;
    juce::File folder = testing_support::makeTempFolder ("saved-presets").getChildFile ("Chain Presets");
};
} // namespace

TEST_F (PresetSaving, AWrittenPresetLoadsBackWithEveryPluginsSettingsAndBypass)
{
    auto* comp = place (2, testing_support::lv2::lspCompressorMono);
    ASSERT_NE (comp, nullptr);
    auto* ratio = testing_support::findParameter (*comp->plugin, "Ratio");
    ASSERT_NE (ratio, nullptr);
    const float defaultRatio = ratio->getValue();
    // Moves the value at least 0.3 from the default whichever side it starts on: 0.5 goes to 0.2,
    // and 0.4 goes to 0.8. The last ratio check relies on that distance.
    ratio->setValueNotifyingHost (defaultRatio < 0.5f ? 0.8f : 0.2f);
    // Read back rather than assumed, so a value the plug-in rounds or steps is compared as it
    // really stands.
    const float savedRatio = ratio->getValue();
    // The LV2 host hands a parameter to its port in the next block.
    juce::AudioBuffer<float> block (juce::jmax (2, comp->plugin->getTotalNumInputChannels()), 256);
    block.clear();
    juce::MidiBuffer midi;
    comp->plugin->processBlock (block, midi);
    comp->bypassed = true;

    // 13 is the length of the text without its closing zero byte.
    const juce::MemoryBlock heldState ("held settings", 13);
    placeOffline (2, "Gone Verb", heldState);
    // Puts the offline slot between two loaded ones, so a lost or reordered entry shows up in the
    // slot checks below.
    ASSERT_NE (place (2, testing_support::lv2::x42Delay), nullptr);

    const auto saved = chainpresets::save (engine, 2, "  Lead: vox/comp  ", folder);
    ASSERT_EQ (saved.error, "");
    // The name is trimmed and stripped of characters a file name can't hold: the colon and the
    // slash go, leaving "Lead voxcomp.halvochain".
    EXPECT_EQ (saved.file.getFileName(), juce::File::createLegalFileName ("Lead: vox/comp") + ".halvochain");

    // The shared format, as Brightfold reads it.
    const auto xml = juce::parseXML (saved.file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "HALVOCHAIN");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    EXPECT_EQ (xml->getStringAttribute ("kind"), "channel");
    EXPECT_EQ (xml->getStringAttribute ("from"), engine.chainName (2));
    EXPECT_EQ (xml->getStringAttribute ("app"), "Pondera");
    ASSERT_EQ (xml->getNumChildElements(), 3);
    auto* first = xml->getChildElement (0);
    EXPECT_EQ (first->getStringAttribute ("bypassed"), "1");
    // Checked by position, because the description must come before the state within an entry.
    EXPECT_EQ (first->getChildElement (0)->getTagName(), "PLUGIN");
    EXPECT_EQ (first->getChildElement (1)->getTagName(), "STATE");
    EXPECT_EQ (xml->getChildElement (1)->getChildByName ("STATE")->getAllSubText(), heldState.toBase64Encoding());
    // Compared as raw text, since parsing hides the declaration and the line endings.
    EXPECT_TRUE (saved.file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto preset = chainpresets::read (saved.file);
    ASSERT_TRUE (preset.has_value());
    EXPECT_EQ (preset->pluginCount, 3);
    const auto result = chainpresets::load (engine, *preset, 5, true);
    // Only live plug-ins count as loaded. The offline one is reported by name yet still takes its
    // slot, hence three slots with two loaded.
    EXPECT_EQ (result.loaded, 2);
    EXPECT_EQ (result.offline, juce::StringArray ("Gone Verb"));

    auto& chain = *engine.chainFor (5);
    ASSERT_EQ (chain.getNumSlots(), 3);
    auto* loaded = chain.getSlot (0);
    ASSERT_NE (loaded->plugin, nullptr);
    EXPECT_TRUE (loaded->bypassed.load());
    auto* loadedRatio = testing_support::findParameter (*loaded->plugin, "Ratio");
    ASSERT_NE (loadedRatio, nullptr);
    // On its own this would also pass if the ratio had never moved, so the next check rules out
    // the default.
    EXPECT_NEAR (loadedRatio->getValue(), savedRatio, 1.0e-3f);
    EXPECT_GT (std::abs (loadedRatio->getValue() - defaultRatio), 0.1f) << "the settings came back";
    EXPECT_EQ (chain.getSlot (1)->plugin, nullptr);
    EXPECT_EQ (chain.getSlot (1)->savedState, heldState) << "an offline plug-in keeps what it held";
    EXPECT_FALSE (chain.getSlot (2)->bypassed.load());
}

TEST_F (PresetSaving, NothingIsWrittenWithoutPluginsOrAName)
{
    placeOffline (0, "Verb", {});
    struct Case { int chainId; const char* name; const char* error; };
    // Chain 0 holds a plug-in, so its two cases can fail only on the name: one is blank once
    // trimmed, the other has nothing left once illegal characters are removed. Chain 1 is empty
    // and 3000 matches no chain, and both give the same sentence.
    for (const auto& c : { Case { 1, "Empty", "There are no plugins here to save." },
                           Case { 3000, "Nowhere", "There are no plugins here to save." },
                           Case { 0, "   ", "Give the preset a name." },
                           Case { 0, "/:*?", "Give the preset a name." } })
    {
        SCOPED_TRACE (c.name);
        const auto saved = chainpresets::save (engine, c.chainId, c.name, folder);
        EXPECT_EQ (saved.error, c.error);
    }
    EXPECT_FALSE (folder.exists());

    // A folder that cannot be made is said so.
    const auto blocked = testing_support::makeTempFolder ("blocked").getChildFile ("file");
    blocked.replaceWithText ("not a folder");
    const auto saved = chainpresets::save (engine, 0, "Verb", blocked.getChildFile ("Chain Presets"));
    EXPECT_EQ (saved.error, "Couldn't write the preset in " + blocked.getChildFile ("Chain Presets").getFullPathName());
}

TEST_F (PresetSaving, ReplacingWithAPresetThatHasNoPluginsKeepsTheChain)
{
    placeOffline (4, "Keep me", {});
    placeOffline (4, "And me", {});
    auto root = presetRoot();
    root->addChildElement (pluginElement (madeUpPlugin ("")).release());   // an entry that does not count
    // A preset without usable plug-ins still reads successfully; it is load that turns it down.
    const auto preset = chainpresets::read (writePreset (testing_support::makeTempFolder ("empty-preset"), "Nothing", *root));
    ASSERT_TRUE (preset.has_value());

    // The last argument asks for replacement. The preset has to be checked before the chain is
    // cleared, or both existing slots would be lost along with the refused load.
    const auto result = chainpresets::load (engine, *preset, 4, true);
    EXPECT_EQ (result.error, "The preset \"Nothing\" has no plugins.");
    ASSERT_EQ (engine.chainFor (4)->getNumSlots(), 2);
    EXPECT_EQ (engine.chainFor (4)->getSlot (0)->description.name, "Keep me");
}
