// Listing, reading and choosing chain presets from files written in the
// shared format, as Brightfold or this application would leave them.

#include "ChainPresetFixtures.h"

#include "model/ChainPresets.h"

#include "platform/Folders.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;
using namespace preset_fixtures;

namespace
{
// The tests hand-build XML or preset records and check what chainpresets makes of them, so the
// reader is judged against input it did not write itself. The scan test checks names and order,
// the read tests cover root attributes, plug-in entries and the root handed back, and the last
// test gives forChain records made in memory. writeSimplePreset makes a file with one plug-in
// entry for tests where the contents don't matter. namesOf turns results into a list that is
// joined with "|", so one comparison covers both order and membership.
juce::File writeSimplePreset (const juce::File& folder, const juce::String& name, const char* kind = "channel")
{
    auto root = presetRoot (kind);
    // addChildElement takes ownership of a raw pointer, so the unique_ptr has to let go; if it
    // kept hold, the element would be deleted twice.
    root->addChildElement (pluginElement (madeUpPlugin ("Comp")).release());
    return writePreset (folder, name, *root);
}

// Keeps the order of the array, so callers can test sorting with the result.
juce::StringArray namesOf (const juce::Array<chainpresets::Preset>& presets)
{
    juce::StringArray names;
    for (const auto& p : presets)
        names.add (p.name);
    return names;
}
} // namespace

TEST (ChainPresetFolder, IsBrightfoldsChainPresetsFolderInTheSharedLibraryFolder)
{
    const auto expected = platform::libraryFolder().getChildFile ("Brightfold").getChildFile ("Chain Presets");
    // Only the path is compared here. The existence check below holds as long as nothing else in
    // the run has created this folder under libraryFolder().
    EXPECT_EQ (chainpresets::folder(), expected);
    EXPECT_FALSE (expected.exists()) << "asking for the folder must not create it";
}

TEST (ChainPresetScan, ListsPresetsInNaturalOrderIgnoringCaseAndSkipsWhatIsNotOne)
{
    const auto folder = testing_support::makeTempFolder ("presets");
    // Plain character order would put "Vocal 10" before "vocal 2" twice over, since 'V' sorts
    // before 'v' and '1' before '2'. Natural order without case compares 2 with 10 instead.
    writeSimplePreset (folder, "Vocal 10");
    writeSimplePreset (folder, "vocal 2");
    writeSimplePreset (folder, "Bass");

    // The root tag is matched without regard to case, so this file is listed as Kick, while the
    // well-formed CHAIN file below is left out for having a different tag.
    auto lowerCase = presetRoot ("channel", "Brightfold", "halvochain");
    writePreset (folder, "Kick", *lowerCase);
    writePreset (folder, "Other root", *presetRoot ("channel", "Brightfold", "CHAIN"));
    // PLUGIN and the root are never closed, so this text doesn't parse. Notes.xml further down
    // holds a proper preset and is kept out by its extension alone, and Nested because the scan
    // stays out of subfolders.
    folder.getChildFile ("Damaged.halvochain").replaceWithText ("<HALVOCHAIN kind=\"channel\"><PLUGIN>");
    folder.getChildFile ("Empty.halvochain").create();
    folder.getChildFile ("Notes.xml").replaceWithText (presetRoot()->toString());
    folder.getChildFile ("Sub").createDirectory();
    writeSimplePreset (folder.getChildFile ("Sub"), "Nested");

    EXPECT_EQ (namesOf (chainpresets::scan (folder)).joinIntoString ("|"), "Bass|Kick|vocal 2|Vocal 10");
    // A folder that doesn't exist gives an empty list, so a caller needn't check for it first.
    EXPECT_TRUE (chainpresets::scan (folder.getChildFile ("missing")).isEmpty());
}

TEST (ChainPresetRead, RootAttributesAreReadAsBrightfoldWritesThem)
{
    const auto folder = testing_support::makeTempFolder ("presets");

    // A null kind or app stands for a missing attribute, while "" stands for one that is present
    // but empty. The reader must tell them apart for app: missing becomes "Brightfold", empty
    // stays "".
    struct Case { const char* what; const char* kind; const char* app; const char* expectedKind; const char* expectedApp; };
    const Case cases[] {
        { "kind trimmed and lower-cased", " Bus ", "Pondera", "bus", "Pondera" },
        { "no app attribute reads as Brightfold", "master", nullptr, "master", "Brightfold" },
        { "an empty app stays empty", "channel", "", "channel", "" },
        { "no kind suits every chain", nullptr, "Brightfold", "", "Brightfold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto root = presetRoot (c.kind, c.app);
        // The spaces are there to show that only kind is trimmed; from must come back with them.
        root->setAttribute ("from", "  Lead Vox ");
        const auto file = writePreset (folder, "Case", *root);

        const auto preset = chainpresets::read (file);
        ASSERT_TRUE (preset.has_value());
        EXPECT_EQ (preset->file, file);
        EXPECT_EQ (preset->name, "Case");
        EXPECT_EQ (preset->kind, juce::String (c.expectedKind));
        EXPECT_EQ (preset->app, juce::String (c.expectedApp));
        EXPECT_EQ (preset->from, "  Lead Vox ") << "from is kept as stored";
    }
}

TEST (ChainPresetRead, CountsOnlyPluginsWithANamedDescriptionInAnySpellingTheFormatAllows)
{
    auto root = presetRoot();
    root->addChildElement (pluginElement (madeUpPlugin ("First")).release());

    // A lower-case entry holding a lower-case description.
    auto lower = std::make_unique<juce::XmlElement> ("plugin");
    auto lowerDescription = madeUpPlugin ("Second").createXml();
    // createXml names its element PLUGIN, so without this rename only the outer entry would be
    // lower-case.
    lowerDescription->setTagName ("plugin");
    lower->addChildElement (lowerDescription.release());
    root->addChildElement (lower.release());

    // A PLUGINDESC wrapper around the description.
    auto wrapped = std::make_unique<juce::XmlElement> ("PLUGIN");
    // createNewChildElement returns the new child, so the nesting becomes PLUGIN, then PLUGINDESC,
    // then the description's own PLUGIN element.
    wrapped->createNewChildElement ("PLUGINDESC")->addChildElement (madeUpPlugin ("Third").createXml().release());
    root->addChildElement (wrapped.release());

    // A PLUGINDESC that is the description under another name.
    auto renamed = std::make_unique<juce::XmlElement> ("PLUGIN");
    auto asDesc = madeUpPlugin ("Fourth").createXml();
    asDesc->setTagName ("PluginDesc");
    renamed->addChildElement (asDesc.release());
    root->addChildElement (renamed.release());

    // Skipped: no description, a description without a name, another element.
    root->createNewChildElement ("PLUGIN")->createNewChildElement ("STATE")->addTextElement ("4.AAAAAA");
    root->addChildElement (pluginElement (madeUpPlugin ("")).release());
    // Hidden is a complete entry, but it sits under NOTES rather than directly under the root.
    // Counting it would mean the reader searches deeper than the root's own children.
    root->createNewChildElement ("NOTES")->addChildElement (pluginElement (madeUpPlugin ("Hidden")).release());

    const auto file = writePreset (testing_support::makeTempFolder ("presets"), "Mixed", *root);
    const auto preset = chainpresets::read (file);
    ASSERT_TRUE (preset.has_value());
    // Seven children were added and three are skipped. The count and the name list are both
    // checked, since they must agree on which entries qualify.
    EXPECT_EQ (preset->pluginCount, 4);
    EXPECT_EQ (preset->pluginNames.joinIntoString ("|"), "First|Second|Third|Fourth");
}

TEST (ChainPresetRead, StateAndBypassComeBackAndDamagedStateReadsAsNone)
{
    juce::MemoryBlock state;
    // Appends the lowest byte of i on a little-endian machine, giving 0 to 255 and then 0 to 43.
    // The block therefore holds every byte value, zero included, and would show a decoder that
    // treats the data as text.
    for (int i = 0; i < 300; ++i)
        state.append (&i, 1);

    auto root = presetRoot();
    root->addChildElement (pluginElement (madeUpPlugin ("Kept"), state, true).release());
    root->addChildElement (pluginElement (madeUpPlugin ("Plain")).release());

    auto padded = pluginElement (madeUpPlugin ("Padded"));
    // Tests two things at once: a lower-case state tag, and line breaks and spaces around the
    // encoded text, as an indented file would have.
    padded->createNewChildElement ("state")->addTextElement ("\n    " + state.toBase64Encoding() + "\n  ");
    root->addChildElement (padded.release());

    // A byte count far beyond what the text carries must not be believed.
    auto hostile = pluginElement (madeUpPlugin ("Hostile"));
    // JUCE's encoding puts the byte count before the dot. Here it claims 2000000000 bytes, while
    // the four characters after the dot carry at most 3, so the entry must come back without
    // state.
    hostile->createNewChildElement ("STATE")->addTextElement ("2000000000.AAAA");
    root->addChildElement (hostile.release());

    auto garbled = pluginElement (madeUpPlugin ("Garbled"));
    // There is no dot, so there is no byte count to read. The state is dropped but the entry
    // stays, which is why five entries are expected below.
    garbled->createNewChildElement ("STATE")->addTextElement ("not base64 at all");
    root->addChildElement (garbled.release());

    const auto entries = chainpresets::entriesOf (*root);
    // An assertion that ends the test, because the lines below index up to entry 4.
    ASSERT_EQ (entries.size(), 5);
    EXPECT_EQ (entries[0].state, state);
    EXPECT_TRUE (entries[0].bypassed);
    EXPECT_TRUE (entries[1].state.isEmpty());
    EXPECT_FALSE (entries[1].bypassed);
    EXPECT_EQ (entries[2].state, state) << "the text is trimmed before decoding";
    EXPECT_TRUE (entries[3].state.isEmpty());
    EXPECT_TRUE (entries[4].state.isEmpty());
}

TEST (ChainPresetRead, HandsTheParsedRootOverOnlyForAPreset)
{
    const auto folder = testing_support::makeTempFolder ("presets");
    const auto good = writeSimplePreset (folder, "Good");
    const auto bad = writePreset (folder, "Bad", *presetRoot ("channel", "Brightfold", "CHAIN"));

    auto held = std::make_unique<juce::XmlElement> ("HELD");
    auto* heldBefore = held.get();
    EXPECT_FALSE (chainpresets::read (bad, &held).has_value());
    EXPECT_FALSE (chainpresets::read (folder.getChildFile ("Missing.halvochain"), &held).has_value());
    EXPECT_EQ (held.get(), heldBefore);

    // On success the HELD element gives way to the parsed root, and held then owns that root.
    EXPECT_TRUE (chainpresets::read (good, &held).has_value());
    ASSERT_NE (held, nullptr);
    EXPECT_TRUE (held->hasTagName ("HALVOCHAIN"));
    EXPECT_EQ (held->getNumChildElements(), 1);
}

TEST (ChainPresetChoice, ChannelsTakeChannelPresetsAndBusesTakeBusAndMasterPresets)
{
    juce::Array<chainpresets::Preset> presets;
    for (auto kind : { "channel", "", "bus", "master", "group" })
    {
        chainpresets::Preset preset;
        // The kind doubles as the name, so the expected strings below read as kinds. The empty
        // kind is shown as "any".
        preset.name = juce::String (kind).isEmpty() ? "any" : kind;
        preset.kind = kind;
        presets.add (preset);
    }

    struct Case { int chainId; const char* expected; };
    // Ids 0 and 127 are taken as channels; 1000, 1007 and 2000 get the bus and master presets.
    // "any" appears for both sides, the unknown kind "group" for neither, and the order of the
    // input array is kept.
    const Case cases[] {
        { 0, "channel|any" }, { 127, "channel|any" },
        { 1000, "any|bus|master" }, { 1007, "any|bus|master" }, { 2000, "any|bus|master" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chainId);
        EXPECT_EQ (namesOf (chainpresets::forChain (presets, c.chainId)).joinIntoString ("|"), juce::String (c.expected));
    }
}
