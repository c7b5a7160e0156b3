// Chain presets from the main window: the sub-menu as the channel and bus
// menus embed it, saving with its questions and banner, and loading onto
// one or several chains with what the banner or the message box then says.

#include "tests/ui/main/SlotTestSupport.h"

#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

using namespace cindral;

namespace
{
// Checks saving and loading chain presets through the main window. The fixture empties the shared
// preset folder before and after each test, because leftover files would change the menu ids and
// bring up questions about replacing. Tests write preset files or save a chain, pass menu ids to
// handlePresetResult or call the window directly, and answer the questions held in fx. The outcome
// is read from the chains, the files, the banner and the message boxes.
class Presets : public main_test::SlotFixture
{
protected:
    Presets()
    {
        engine->sandboxThirdParty = false;
        chainpresets::folder().deleteRecursively();
    }
    ~Presets() override { chainpresets::folder().deleteRecursively(); }

    /** A preset file in the shared folder, with one entry per description. */
    chainpresets::Preset write (const juce::String& name, const char* kind, const juce::Array<juce::PluginDescription>& plugins)
    {
        juce::XmlElement root ("HALVOCHAIN");
        root.setAttribute ("version", "1");
        // Without a kind the file counts as an older preset, which channels and buses are both
        // offered.
        if (kind != nullptr)
            root.setAttribute ("kind", kind);
        // release() hands the new element to its parent, which then owns and deletes it.
        for (const auto& d : plugins)
            root.createNewChildElement ("PLUGIN")->addChildElement (d.createXml().release());
        // The constructor deleted the folder, so it has to be made again before the file can be
        // written.
        chainpresets::folder().createDirectory();
        const auto file = chainpresets::folder().getChildFile (name + ".halvochain");
        EXPECT_TRUE (root.writeTo (file));
        // A file that cannot be read back gives an empty preset.
        return chainpresets::read (file).value_or (chainpresets::Preset {});
    }

    // Describes a plug-in whose file does not exist. A preset can name it, but loading it fails.
    static juce::PluginDescription ghost (const juce::String& name)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/nowhere/" + name + ".vst3";
        return d;
    }
};
} // namespace

TEST_F (Presets, EachChainIsOfferedThePresetsOfItsKind)
{
    auto& w = window();
    engine->addAuxBus ("Wedge", false, true);
    write ("From main", "master", { ghost ("Limiter") });
    write ("Vocal", "channel", { ghost ("EQ"), ghost ("Comp") });
    write ("Anything", nullptr, { ghost ("Verb") });

    struct Case { int chainId; const char* expected; };
    // Each entry is the item's id and text, with id 0 for headings. A preset takes two ids, so the
    // one at index 1 is 700000 + 2 * 1 = 700002. The index is the place in the offered list, not
    // in the menu: "Anything" has index 0 but is shown last. The saving and folder items sit just
    // below the base.
    for (const auto& c : { Case { 1000, "0:Bus presets|700002:From main   (1 plugin)"
                                        "|0:Older presets (channel or bus: saved before Brightfold 0.38.3)|700000:Anything   (1 plugin)"
                                        "|699999:Save these plugins as a bus preset...|699998:Show the presets folder" },
                           Case { 2000, "0:Bus presets|700002:From main   (1 plugin)"
                                        "|0:Older presets (channel or bus: saved before Brightfold 0.38.3)|700000:Anything   (1 plugin)"
                                        "|699999:Save these plugins as a bus preset...|699998:Show the presets folder" },
                           Case { 4, "0:Channel presets|700002:Vocal   (2 plugins)"
                                     "|0:Older presets (channel or bus: saved before Brightfold 0.38.3)|700000:Anything   (1 plugin)"
                                     "|699999:Save these plugins as a channel preset...|699998:Show the presets folder" } })
    {
        SCOPED_TRACE (c.chainId);
        juce::PopupMenu menu;
        const auto offered = w.addPresetMenu (menu, c.chainId, MainComponent::presetMenuBaseId, "it");
        // Three presets were written but each chain is offered two: the one of its own kind and
        // the one without a kind.
        ASSERT_EQ (offered.size(), 2u);
        juce::PopupMenu::MenuItemIterator top (menu);
        ASSERT_TRUE (top.next());
        EXPECT_EQ (top.getItem().text, c.chainId == 4 ? "Channel presets (Brightfold)" : "Bus presets (Brightfold)");
        ASSERT_NE (top.getItem().subMenu, nullptr);
        EXPECT_EQ (itemTexts (*top.getItem().subMenu).joinIntoString ("|"), c.expected);

        // Results outside the sub-menu are the caller's.
        EXPECT_FALSE (w.handlePresetResult (5, MainComponent::presetMenuBaseId, offered, { c.chainId }));
        // One below the folder item's 699998, the lowest id of the sub-menu, so this tests the
        // lower edge of its range.
        EXPECT_FALSE (w.handlePresetResult (699997, MainComponent::presetMenuBaseId, offered, { c.chainId }));
    }
}

TEST_F (Presets, SavingAsksForANameAndAsksBeforeReplacing)
{
    auto& w = window();
    put (3, "Verb", false);
    put (5, "Other", false);

    // With several chains in the list, the first one's plug-ins are saved.
    EXPECT_TRUE (w.handlePresetResult (699999, MainComponent::presetMenuBaseId, {}, { 3, 5 }));
    ASSERT_EQ (fx->questions.size(), 1u);
    const auto& asked = fx->questions.back();
    EXPECT_EQ (asked.question.title, "Save as a channel preset");
    EXPECT_EQ (asked.question.message, "A name for the plugins on " + engine->chainName (3)
                                           + " (with their settings). It shows up on every channel here and in Brightfold.");
    EXPECT_EQ (asked.question.buttons, juce::StringArray ("Save", "Cancel"));
    EXPECT_EQ (asked.initial, engine->chainName (3));

    // Answer 0 is the first button, Save. The name loses its outer spaces and the colon, which
    // gives the file "Lead vox".
    fx->answer (0, "  Lead: vox ");
    const auto file = chainpresets::folder().getChildFile ("Lead vox.halvochain");
    ASSERT_TRUE (file.existsAsFile());
    // Only what is on channel 3. Channel 5 was in the list too, but its plug-in is not in the
    // file.
    EXPECT_EQ (chainpresets::read (file)->pluginNames, juce::StringArray ("Verb"));
    EXPECT_EQ (w.getBanner().getTitle(), "Saved \"Lead vox\"") << "the cleaned name";
    EXPECT_EQ (w.getBanner().getDetail(), "Load it on any channel from its menu, here or in Brightfold.");
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::green);

    // The same name again: Cancel keeps the file, Replace writes it.
    w.askSavePreset (5);
    // The typed name cleans up to the file that already exists, so a third question follows the
    // two for a name. That question quotes the name as typed, whereas the banner showed the
    // cleaned one.
    fx->answer (0, "Lead: vox");
    ASSERT_EQ (fx->questions.size(), 3u);
    EXPECT_EQ (fx->questions.back().question.title, "Replace the preset?");
    EXPECT_EQ (fx->questions.back().question.message, "There is already a preset called \"Lead: vox\". Replace it?");
    // Button 1 is Cancel, so the file must still hold the plug-in from channel 3.
    fx->answer (1);
    EXPECT_EQ (chainpresets::read (file)->pluginNames, juce::StringArray ("Verb"));
    w.askSavePreset (5);
    fx->answer (0, "Lead: vox");
    // The first answer gives the name, this one confirms replacing. Only then does the file hold
    // the plug-in from channel 5.
    fx->answer (0);
    EXPECT_EQ (chainpresets::read (file)->pluginNames, juce::StringArray ("Other"));

    // A name of spaces, or an empty chain, is refused in a message box.
    w.askSavePreset (3);
    // Channel 3 has a plug-in, so only the blank name can be the reason for the refusal.
    fx->answer (0, "   ");
    w.askSavePreset (6);
    // The reverse case: the name is good, but channel 6 has nothing on it.
    fx->answer (0, "Empty");
    ASSERT_EQ (fx->messages.size(), 2u);
    EXPECT_EQ (fx->messages[0], std::make_pair (juce::String ("Couldn't save the preset"), juce::String ("Give the preset a name.")));
    EXPECT_EQ (fx->messages[1].second, "There are no plugins here to save.");
}

TEST_F (Presets, MissingPluginsGoOfflineOnEveryChainAndAreListedOnce)
{
    auto& w = window();
    const auto preset = write ("Ghosts", "channel", { ghost ("Ghost A"), ghost ("Ghost B") });
    w.loadPreset (preset, { 1, 2, 3 }, false);

    for (const int channel : { 1, 2, 3 })
        EXPECT_EQ (names (channel), "Ghost A,Ghost B");
    EXPECT_EQ (w.getBanner().getTitle(), "\"Ghosts\" loaded on 3 channels");
    // Six offline slots now exist, two on each of three channels, yet each name appears once and
    // none counts as running.
    EXPECT_EQ (w.getBanner().getDetail(), "0 plugins running, with the settings saved in the preset."
                                     " Not on this computer (kept with their settings, shown offline): Ghost A, Ghost B.");
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::amber);
    EXPECT_FALSE (w.getBanner().isTimerRunning()) << "it stays up";
    // Missing plug-ins do not make the load a failure, so the banner reports them and no box
    // appears.
    EXPECT_TRUE (fx->messages.empty());
}

TEST_F (Presets, AddAfterStopsAtTenAndSaysSo)
{
    auto& w = window();
    const auto delay = testing_support::describePlugin (testing_support::lv2::x42Delay);
    ASSERT_TRUE (delay.name.isNotEmpty());
    // Eight here and four in the preset make twelve, so two fit and two are left over.
    for (int i = 0; i < 8; ++i)
        put (0, "P" + juce::String (i), false);
    const auto preset = write ("Four", "channel", { delay, delay, delay, delay });

    // Through the preset sub-menu: id base + 1 adds after preset 0's plug-ins.
    juce::PopupMenu menu;
    const auto offered = w.addPresetMenu (menu, 0, MainComponent::presetMenuBaseId, "Kick");
    ASSERT_EQ (offered.size(), 1u);
    EXPECT_TRUE (w.handlePresetResult (MainComponent::presetMenuBaseId + 1, MainComponent::presetMenuBaseId, offered, { 0 }));

    EXPECT_EQ (engine->chainFor (0)->getNumSlots(), 10);
    // Slot 9 is the last one a chain can have. A loaded plug-in there shows that the places were
    // filled up to the limit.
    EXPECT_NE (engine->chainFor (0)->getSlot (9)->plugin, nullptr);
    EXPECT_EQ (w.getBanner().getTitle(), "\"Four\" loaded on " + engine->chainName (0));
    EXPECT_EQ (w.getBanner().getDetail(), "2 plugins running, with the settings saved in the preset. Some plugins didn't fit: a chain holds 10.");
    EXPECT_EQ (w.getBanner().getTone(), RouteBanner::amber);
    // Amber like the banner for missing plug-ins, but that one stays, while this one goes away by
    // itself.
    EXPECT_TRUE (w.getBanner().isTimerRunning()) << "hides after 8 seconds";
}

TEST_F (Presets, AFailedLoadKeepsTheChainAndSaysWhyInABox)
{
    auto& w = window();
    put (2, "Mine", false);
    const auto preset = write ("Broken", "channel", { ghost ("X") });
    // The preset was read before its file is spoiled, so its name is still known for the message.
    // Loading has to read the file again to notice.
    preset.file.replaceWithText ("this is no preset");

    w.loadPreset (preset, { 2 }, true);
    EXPECT_EQ (names (2), "Mine");
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Couldn't load \"Broken\"");
    EXPECT_EQ (fx->messages[0].second, "The preset \"Broken\" couldn't be read.");

    // Replace with a preset that has no usable plug-in: the chain stays.
    const auto empty = write ("Empty", "channel", { ghost ("") });
    // The file is valid and holds one entry, but an entry without a name does not count as a
    // plug-in. The check must come before the chain is cleared, or "Mine" would be lost.
    w.loadPreset (empty, { 2 }, true);
    EXPECT_EQ (names (2), "Mine");
    ASSERT_EQ (fx->messages.size(), 2u);
    EXPECT_EQ (fx->messages[1].second, "The preset \"Empty\" has no plugins.");

    w.loadPreset (empty, {}, false);
    // Even with no chain to load onto, the failure is still reported in a box.
    EXPECT_EQ (fx->messages.size(), 3u);
}
