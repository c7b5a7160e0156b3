// Placing plug-ins from the add-plug-in search: real LV2 plug-ins (in this
// process: where a plug-in runs is slot creation's business), the recent
// list, the buses a placement reaches and replacing without losing the old
// plug-in when the new one does not load.

#include "tests/ui/main/SlotTestSupport.h"

#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"
#include "ui/PluginSearch.h"

using namespace cindral;

namespace
{
// Checks the way from a choice in the add-plug-in search to a slot in a chain. The fixture makes a
// real LV2 delay known to the engine. Tests then open the search from the window and call its
// onPlugin as a click would, or go straight to placePlugin. What came of it is read from the
// engine's chains, the recent list and the messages and call-outs kept in fx. Chain ids from 0 are
// channels, those from 1000 buses, and slot -1 asks for an add instead of a replacement.
class PlacePlugin : public main_test::SlotFixture
{
protected:
    PlacePlugin()
    {
        engine->sandboxThirdParty = false;
        delay = testing_support::describePlugin (testing_support::lv2::x42Delay);
        engine->knownPlugins.addType (delay);
    }

    // Gives the search in the newest call-out, so at least one must have been opened. Fetch it
    // again after opening another, since a reference kept from before still means the older
    // search.
    PluginSearch& lastSearch()
    {
        auto* search = dynamic_cast<PluginSearch*> (fx->callOuts.back().content.get());
        EXPECT_NE (search, nullptr);
        return *search;
    }

    juce::PluginDescription delay;
};
} // namespace

TEST_F (PlacePlugin, APlacedPluginRunsAndJoinsTheFrontOfTheRecentList)
{
    // An older entry is there first, so the test can tell joining the front from being appended or
    // replacing the list.
    settings->setValue ("recentPlugins", "VST3-old");
    auto& w = window();
    ASSERT_TRUE (delay.name.isNotEmpty());

    w.insertClicked (4, 0, anchor, false);
    ASSERT_EQ (fx->callOuts.size(), 1u);
    lastSearch().onPlugin (delay);

    ASSERT_EQ (engine->chainFor (4)->getNumSlots(), 1);
    EXPECT_NE (engine->chainFor (4)->getSlot (0)->plugin, nullptr);
    EXPECT_TRUE (fx->messages.empty());
    const juce::StringArray expected { delay.createIdentifierString(), "VST3-old" };
    EXPECT_EQ (w.recentPluginIds(), expected);
    EXPECT_EQ (settings->getValue ("recentPlugins"), expected.joinIntoString ("\n"));

    // The next search shows it as recently used.
    w.insertClicked (4, 1, anchor, false);
    // Two ids are stored but only one is shown: VST3-old matches no plug-in the engine knows, so
    // the search leaves it out.
    ASSERT_EQ (lastSearch().recent.size(), 1);
    EXPECT_EQ (lastSearch().recent[0].name, delay.name);
}

TEST_F (PlacePlugin, AddingReachesEverySelectedBusButNeverOtherChannels)
{
    auto& w = window();
    // The six buses get chain ids 1000 to 1005, so bus index 2 below is chain 1002.
    for (int i = 0; i < 6; ++i)
        engine->addAuxBus ("Mix " + juce::String (i), true, false);
    w.selectBus (0, {});
    // The command modifier adds to the selection. Buses 0, 2 and 5 are then selected, and 3 is the
    // one left out.
    w.selectBus (2, juce::ModifierKeys::commandModifier);
    w.selectBus (5, juce::ModifierKeys::commandModifier);

    // Returns text, so adding the results joins digits instead of summing them: "1110" means one
    // plug-in on each of the first three chains and none on the fourth.
    auto countOn = [this] (int chainId) { return juce::String (engine->chainFor (chainId)->getNumSlots()); };

    w.showAddPluginMenu (1002, -1, anchor);
    EXPECT_EQ (lastSearch().title, "Add to 3 selected buses");
    lastSearch().onPlugin (delay);
    EXPECT_EQ (countOn (1000) + countOn (1002) + countOn (1005) + countOn (1003), "1110");

    // A bus outside the selection is served alone.
    w.showAddPluginMenu (1003, -1, anchor);
    EXPECT_EQ (lastSearch().title, "Add to " + engine->chainName (1003));
    lastSearch().onPlugin (delay);
    EXPECT_EQ (countOn (1000) + countOn (1002) + countOn (1005) + countOn (1003), "1111");

    // Replacing on a selected bus touches that bus alone.
    w.showAddPluginMenu (1002, 0, anchor);
    EXPECT_EQ (lastSearch().title, "Replace " + delay.name + " with");
    EXPECT_TRUE (lastSearch().presets.empty()) << "presets never replace from here";
    lastSearch().onPlugin (delay);
    // An add to the whole selection would read "222" here, and an add to the clicked bus alone
    // "121".
    EXPECT_EQ (countOn (1000) + countOn (1002) + countOn (1005), "111");

    // Several selected channels: only the clicked one.
    w.selectChannel (0, {});
    w.selectChannel (1, juce::ModifierKeys::commandModifier);
    w.showAddPluginMenu (1, -1, anchor);
    lastSearch().onPlugin (delay);
    EXPECT_EQ (countOn (0) + countOn (1), "01");
}

TEST_F (PlacePlugin, AFullChainRefusesAnAddButTakesAReplacement)
{
    auto& w = window();
    // Ten plug-ins fill the chain, so any further add is over the limit.
    for (int i = 0; i < 10; ++i)
        put (6, "P" + juce::String (i), false);

    w.placePlugin (6, -1, delay, { 6 });
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Couldn't add plugin");
    EXPECT_EQ (fx->messages[0].second, engine->chainName (6) + " already has 10 plugins.");
    EXPECT_TRUE (w.recentPluginIds().isEmpty()) << "a failure leaves the recent list alone";

    w.placePlugin (6, 3, delay, { 6 });
    // Still the one message from the refused add. Replacing slot 3 does not make the chain longer,
    // so a full chain accepts it.
    EXPECT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (names (6), "P0,P1,P2," + delay.name + ",P4,P5,P6,P7,P8,P9");
}

TEST_F (PlacePlugin, AReplacementThatDoesNotLoadLeavesTheOldPluginWithItsSettings)
{
    auto& w = window();
    // The address is kept to prove later that the very same slot is still in the chain, not an
    // equal copy of it.
    auto* old = &put (2, "Old");
    old->bypassed = true;
    w.openEditor (2, 0);
    ASSERT_EQ (w.windows().openCount(), 1u);

    const auto missing = knownEffect ("Not Here");
    w.placePlugin (2, 0, missing, { 2 });
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Couldn't add plugin");
    ASSERT_EQ (engine->chainFor (2)->getNumSlots(), 1);
    EXPECT_EQ (engine->chainFor (2)->getSlot (0), old) << "the old slot, untouched";
    EXPECT_NE (old->plugin, nullptr);
    EXPECT_TRUE (old->bypassed.load());
    EXPECT_EQ (w.windows().openCount(), 1u) << "its editor stays open too";

    // A replacement that loads takes the old one's place, closing its window first.
    w.placePlugin (2, 0, delay, { 2 });
    ASSERT_EQ (engine->chainFor (2)->getNumSlots(), 1);
    // The old slot may be gone by now, so its address is only compared and never followed.
    EXPECT_NE (engine->chainFor (2)->getSlot (0), old);
    EXPECT_TRUE (w.windows().noneOpen());
}

TEST_F (PlacePlugin, TheReplaceTitleSurvivesASlotThatWentAway)
{
    auto& w = window();
    // Channel 7 is empty, so slot 4 does not exist, as when it goes away while the menu is open.
    // The title then has no name to show.
    w.showAddPluginMenu (7, 4, anchor);
    EXPECT_EQ (lastSearch().title, "Replace plugin with");
    lastSearch().onPlugin (delay);
    EXPECT_EQ (names (7), delay.name) << "nothing to replace: it is added";

    // With only instruments known, the scan menu shows instead of the search.
    engine->knownPlugins.clear();
    auto instrument = delay;
    instrument.isInstrument = true;
    engine->knownPlugins.addType (instrument);
    // Searches opened earlier are still in the list, so only an unchanged count proves that no new
    // one was opened.
    const auto before = fx->callOuts.size();
    w.showAddPluginMenu (7, -1, anchor);
    EXPECT_EQ (fx->callOuts.size(), before);
    ASSERT_FALSE (fx->menus.empty());
    EXPECT_TRUE (itemTexts (fx->menus.back().menu).contains ("1:Scan for plugins..."));
}

namespace
{
TEST_F (PlacePlugin, WithinAMakerTheSearchListsThePluginsInTheOrderTheScanFoundThem)
{
    auto& w = window();
    engine->knownPlugins.clear();
    for (const auto* name : { "Air", "Bass", "Comp" })   // a scan, in file order
    {
        auto d = delay;
        d.name = name;
        d.manufacturerName = "Calf";
        d.fileOrIdentifier = juce::String ("/usr/lib/lv2/") + name;
        // File and ids both follow the name, so the known list keeps three entries. JUCE replaces
        // an entry that has the same file and id.
        d.uniqueId = d.deprecatedUid = juce::String (name).hashCode();
        engine->knownPlugins.addType (d);
    }
    w.showAddPluginMenu (0, -1, anchor);
    juce::StringArray names;
    for (const auto& d : lastSearch().plugins)
        names.add (d.name);
    EXPECT_EQ (names.joinIntoString (","), "Air,Bass,Comp");
}
} // namespace
