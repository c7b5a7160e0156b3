// Loading presets into the engine's chains, with real LV2 plug-ins where a
// plug-in must run and made-up descriptions where it must not be found.
// Plug-ins run in process here: where the sandbox takes a plug-in is slot
// creation's business, which presets go through unchanged.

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
/** The description of an installed LV2 plug-in by its URI. */
juce::PluginDescription installed (AudioEngine& engine, const char* uri)
{
    // Asks the formats directly and not the engine's list of known plug-ins, so nothing has to be
    // scanned first. For LV2 the URI takes the place of a file path.
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : engine.pluginFormats().getFormats())
        if (format->getName() == "LV2")
            format->findAllTypesForFile (found, uri);
    if (found.isEmpty())
    {
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded and the caller goes on with an empty description.
        ADD_FAILURE() << "LV2 plug-in not installed: " << uri;
        return {};
    }
    return *found[0];
}


// Each test gets a fresh engine and a temporary folder, so chains and files from one test cannot
// affect another.
struct PresetLoading : ::testing::Test
{
    PresetLoading()
    {
        engine.sandboxThirdParty = false;
        // The tests use channels 0 to 5, which all lie within these eight.
        engine.channelCount = 8;
        engine.activeChannelCount = 8;
    }

    // Goes through a real file because load reads the preset's file again; a Preset filled in
    // memory would not be enough.
    chainpresets::Preset save (const juce::String& name, const juce::XmlElement& root)
    {
        auto preset = chainpresets::read (writePreset (folder, name, root));
        EXPECT_TRUE (preset.has_value());
        // An unreadable preset fails the test above but still yields an empty value here, as
        // reading an empty optional would be undefined.
        return preset.value_or (chainpresets::Preset {});
    }

    /** A preset of `count` no-delay plug-ins. */
    chainpresets::Preset delays (int count)
    {
        auto root = presetRoot();
        for (int i = 0; i < count; ++i)
            root->addChildElement (pluginElement (installed (engine, testing_support::lv2::x42Delay)).release());
        return save ("Delays", *root);
    }

    // A slot with just a description takes up a place in the chain without starting a plug-in.
    void fillWithOfflineSlots (InsertChain& chain, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto slot = std::make_unique<InsertSlot>();
            slot->description = madeUpPlugin ("Held " + juce::String (i));
            chain.addInsert (std::move (slot), -1);
        }
    }

    AudioEngine engine;
    juce::File folder = testing_support::makeTempFolder ("presets");
};
} // namespace

TEST_F (PresetLoading, APluginComesBackWithItsSettingsAndBypassAtTheEndOfTheChain)
{
    const auto description = installed (engine, testing_support::lv2::lspCompressorMono);
    juce::String error;
    auto original = engine.pluginFormats().createPluginInstance (description, 48000.0, 512, error);
    ASSERT_NE (original, nullptr) << error;

    // An LV2 host hands parameter changes to the plug-in's ports in its next
    // block, and preparing makes a new instance from the ports: so prepare,
    // change, then run one block before asking for the state.
    original->prepareToPlay (48000.0, 512);
    auto* ratio = testing_support::findParameter (*original, "Ratio");
    ASSERT_NE (ratio, nullptr);
    const float defaultRatio = ratio->getValue();
    // Moves to the side away from the default: 0.3 becomes 0.8 and 0.7 becomes 0.2. The change is
    // at least 0.3, well clear of the 0.1 checked at the end.
    ratio->setValueNotifyingHost (defaultRatio < 0.5f ? 0.8f : 0.2f);
    // Read back instead of assumed, since a parameter need not keep exactly the number it was
    // given.
    const float savedRatio = ratio->getValue();
    // processBlock reads its input from and writes its output to the same buffer, so it needs as
    // many channels as the larger of the two.
    juce::AudioBuffer<float> block (juce::jmax (original->getTotalNumInputChannels(),
                                                original->getTotalNumOutputChannels()), 512);
    block.clear();
    juce::MidiBuffer midi;
    original->processBlock (block, midi);
    original->releaseResources();
    juce::MemoryBlock state;
    original->getStateInformation (state);

    auto root = presetRoot();
    root->addChildElement (pluginElement (description, state, true).release());
    const auto preset = save ("Vocal comp", *root);

    auto& chain = engine.channels[2]->chain;
    // With one slot already there, the loaded plug-in must land at index 1; in an empty chain the
    // end and the start would be the same.
    fillWithOfflineSlots (chain, 1);
    const auto result = chainpresets::load (engine, preset, chainid::forChannel (2), false);

    EXPECT_EQ (result.loaded, 1);
    EXPECT_TRUE (result.offline.isEmpty());
    EXPECT_EQ (result.error, "");
    ASSERT_EQ (chain.getNumSlots(), 2);
    auto* slot = chain.getSlot (1);
    ASSERT_NE (slot->plugin, nullptr);
    EXPECT_TRUE (slot->bypassed.load());
    EXPECT_EQ (slot->uid.length(), 12);
    auto* loadedRatio = testing_support::findParameter (*slot->plugin, "Ratio");
    ASSERT_NE (loadedRatio, nullptr);
    EXPECT_NEAR (loadedRatio->getValue(), savedRatio, 1.0e-3f);
    EXPECT_GT (std::abs (loadedRatio->getValue() - defaultRatio), 0.1f) << "the state was applied";
}

// Three held slots plus two new ones would make five, so a count of two with both plug-ins running
// shows that the old ones went. The same plug-in twice must still get two different ids.
TEST_F (PresetLoading, ReplacingTakesEveryPluginOutFirst)
{
    auto& chain = engine.mainBus.chain;
    fillWithOfflineSlots (chain, 3);

    const auto result = chainpresets::load (engine, delays (2), chainid::mainBus, true);
    EXPECT_EQ (result.loaded, 2);
    ASSERT_EQ (chain.getNumSlots(), 2);
    EXPECT_NE (chain.getSlot (0)->plugin, nullptr);
    EXPECT_NE (chain.getSlot (1)->plugin, nullptr);
    EXPECT_NE (chain.getSlot (0)->uid, chain.getSlot (1)->uid);
}

// Eight held slots and three new plug-ins make eleven, so two fit and the third is left out.
// `error` is set although `loaded` is 2: a message does not mean that nothing was loaded.
TEST_F (PresetLoading, PluginsBeyondTheTenthAreLeftOutWithAMessage)
{
    auto& chain = engine.channels[0]->chain;
    fillWithOfflineSlots (chain, 8);

    const auto result = chainpresets::load (engine, delays (3), chainid::forChannel (0), false);
    EXPECT_EQ (result.loaded, 2);
    EXPECT_EQ (result.error, "Some plugins didn't fit: a chain holds 10.");
    EXPECT_EQ (chain.getNumSlots(), 10);
}

TEST_F (PresetLoading, AnInactiveAuxBusOrUnknownChainIsRefusedAndNothingChanges)
{
    const auto preset = delays (1);
    engine.auxBus (3)->active = false;
    engine.auxBus (4)->active = true;

    struct Case { int chainId; bool found; };
    // 1003 and 1004 are the ids of aux buses 3 and 4, of which the first was just made inactive.
    // 1500 and -1 match no chain at all. The last case shows that an active bus does accept the
    // same preset.
    for (const auto& c : { Case { 1003, false }, Case { 1500, false }, Case { -1, false }, Case { 1004, true } })
    {
        SCOPED_TRACE (c.chainId);
        const auto result = chainpresets::load (engine, preset, c.chainId, true);
        EXPECT_EQ (result.error, c.found ? "" : "That channel or bus isn't there any more.");
        EXPECT_EQ (result.loaded, c.found ? 1 : 0);
    }
    EXPECT_EQ (engine.auxBus (3)->chain.getNumSlots(), 0);
}

TEST_F (PresetLoading, APluginNotInstalledAnywhereIsKeptOfflineWithItsSettings)
{
    const auto missing = madeUpPlugin ("Gone Verb");
    // Eight bytes, the word without its closing zero, compared with the slot's saved state below.
    juce::MemoryBlock state ("settings", 8);
    auto root = presetRoot();
    root->addChildElement (pluginElement (missing, state, true).release());

    juce::String creationError;
    // Asks for the slot directly first, to learn which message the engine gives here; the offline
    // slot must carry the same text, or the general one if the message is empty.
    EXPECT_EQ (engine.createSlot (missing, creationError, 1), nullptr);

    const auto result = chainpresets::load (engine, save ("Verb", *root), chainid::forChannel (5), false);
    EXPECT_EQ (result.loaded, 0);
    EXPECT_EQ (result.offline.joinIntoString ("|"), "Gone Verb");
    // Keeping a plug-in offline is not an error: its name goes into `offline` and `error` stays
    // empty.
    EXPECT_EQ (result.error, "");

    auto& chain = engine.channels[5]->chain;
    ASSERT_EQ (chain.getNumSlots(), 1);
    auto* slot = chain.getSlot (0);
    EXPECT_EQ (slot->plugin, nullptr);
    EXPECT_EQ (slot->description.name, "Gone Verb");
    EXPECT_EQ (slot->description.fileOrIdentifier, missing.fileOrIdentifier);
    EXPECT_EQ (slot->savedState, state);
    EXPECT_TRUE (slot->bypassed.load());
    EXPECT_EQ (slot->offlineReason,
               creationError.isNotEmpty() ? creationError : juce::String ("Not installed on this computer."));
}

TEST_F (PresetLoading, APluginInstalledElsewhereOrInAnotherFormatIsUsedInstead)
{
    const auto real = installed (engine, testing_support::lv2::x42Delay);
    // The substitute is looked for among the known plug-ins, so the installed one has to be listed
    // there.
    engine.knownPlugins.addType (real);

    auto movedElsewhere = real;
    movedElsewhere.fileOrIdentifier = "urn:moved:nodelay";

    auto otherFormat = real;
    otherFormat.pluginFormatName = "VST3";
    otherFormat.fileOrIdentifier = "/Library/Audio/Plug-Ins/VST3/nodelay.vst3";
    // Format, path and id all differ now, so the match has to rest on what the copy still shares,
    // such as name and maker.
    otherFormat.uniqueId = 0x5151;

    for (const auto& saved : { movedElsewhere, otherFormat })
    {
        SCOPED_TRACE (saved.fileOrIdentifier);
        auto root = presetRoot();
        root->addChildElement (pluginElement (saved).release());

        // Loading with replace empties the chain each round, so slot 0 below belongs to this
        // round's preset.
        const auto result = chainpresets::load (engine, save ("Moved", *root), chainid::forChannel (1), true);
        EXPECT_EQ (result.loaded, 1);
        EXPECT_TRUE (result.offline.isEmpty());
        auto* slot = engine.channels[1]->chain.getSlot (0);
        ASSERT_NE (slot, nullptr);
        EXPECT_NE (slot->plugin, nullptr);
        EXPECT_EQ (slot->description.fileOrIdentifier, real.fileOrIdentifier) << "the slot names what is installed";
        EXPECT_EQ (slot->description.pluginFormatName, "LV2");
    }
}

TEST_F (PresetLoading, APresetWithoutPluginsSaysSoAndStillLinesTheChannelsUp)
{
    auto empty = presetRoot();
    auto unreadable = presetRoot();
    // The file still reads as a preset, but the nameless entry is not counted as a plug-in. Both
    // roots must therefore give the same message.
    unreadable->addChildElement (pluginElement (madeUpPlugin ("")).release());   // a description without a name

    for (auto* root : { empty.get(), unreadable.get() })
    {
        SCOPED_TRACE (root->getNumChildElements());
        // A planted value that the load must overwrite: no plug-in is added, so only a fresh
        // latency calculation can bring it back to 0.
        engine.channels[3]->latencyDelay = 999;

        const auto result = chainpresets::load (engine, save ("Nothing here", *root), chainid::forChannel (3), false);
        EXPECT_EQ (result.error, "The preset \"Nothing here\" has no plugins.");
        EXPECT_EQ (result.loaded, 0);
        EXPECT_EQ (engine.channels[3]->chain.getNumSlots(), 0);
        EXPECT_EQ (engine.channels[3]->latencyDelay.load(), 0) << "latency compensation ran all the same";
    }
}

TEST_F (PresetLoading, APresetGoneSinceItWasListedCannotBeRead)
{
    const auto preset = delays (1);
    // Still well-formed XML, but with another root tag than a preset has. `preset` was read before
    // this and still holds the old contents, so the error shows that load goes back to the file.
    preset.file.replaceWithText ("<CHAIN/>");

    const auto result = chainpresets::load (engine, preset, chainid::forChannel (0), true);
    EXPECT_EQ (result.error, "The preset \"Delays\" couldn't be read.");
    EXPECT_EQ (engine.channels[0]->chain.getNumSlots(), 0);
}
