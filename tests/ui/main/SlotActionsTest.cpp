// What the main window does with clicks, menus, bypass buttons and drags on
// insert slots, over a real engine and a recorder in place of the screen.

#include "model/UserKeys.h"
#include "tests/ui/main/SlotTestSupport.h"

#include "ui/PluginSearch.h"

using namespace cindral;
using main_test::NamedPlugin;

namespace
{
// Calls the main window's insert-slot handlers the way a strip would and checks the result on a
// real engine. A test fills chains with put(), calls a handler such as insertClicked or
// insertDropped, then reads the menus, call-outs and messages kept by the recorder fx, or answers
// the latest menu with choose(). Chains go by number: channels from 0, buses from 1000, the main
// bus at 2000. Recorded entries pile up until a test clears them, so the expected counts depend on
// the order of the steps.
class SlotActions : public main_test::SlotFixture {};
} // namespace

// Chain 3 holds one plug-in in slot 0, so slot 1 is the empty add slot. An effect has to be known
// first, or the scan menu would appear instead of the search.
TEST_F (SlotActions, TheEmptySlotAfterTheLastPluginOpensTheSearchToAddWhateverTheButton)
{
    auto& w = window();
    knownEffect ("Verb");
    put (3, "Comp", false);

    for (const bool popup : { false, true })
    {
        SCOPED_TRACE (popup);
        fx->callOuts.clear();
        w.insertClicked (3, 1, anchor, popup);
        ASSERT_EQ (fx->callOuts.size(), 1u);
        auto* search = dynamic_cast<PluginSearch*> (fx->callOuts[0].content.get());
        ASSERT_NE (search, nullptr);
        EXPECT_EQ (search->title, "Add to " + engine->chainName (3));
        EXPECT_TRUE (fx->menus.empty());
        EXPECT_TRUE (w.isChannelSelected (3)) << "the strip of the slot is selected";
    }

    // With no effect known, a small menu offers the scan instead.
    engine->knownPlugins.clear();
    fx->callOuts.clear();
    w.insertClicked (3, 1, anchor, false);
    EXPECT_TRUE (fx->callOuts.empty());
    ASSERT_EQ (fx->menus.size(), 1u);
    // Entries read as item id, colon, text. Id 0 belongs to the heading, which cannot be picked.
    EXPECT_EQ (itemTexts (fx->menus[0].menu).joinIntoString ("|"), "0:No plugins found yet|1:Scan for plugins...");
}

// Two kinds of broken slot react differently to a plain click. A plug-in that is loaded but
// crashed opens its menu, while a slot with no plug-in instance skips the menu and tries to load
// at once.
TEST_F (SlotActions, ACrashedPluginGetsItsMenuAndAnOfflineOneIsTriedAgain)
{
    auto& w = window();
    auto& crashed = put (0, "Crashy");
    crashed.setFault (fault::Reason::sandboxCrashed);
    auto& offline = put (0, "Missing", false);

    w.insertClicked (0, 0, anchor, false);
    ASSERT_EQ (fx->menus.size(), 1u);
    const auto items = main_test::RecordedEffects::items (fx->menus[0].menu);
    EXPECT_NE (findItem (items, 9), nullptr) << "Restart plugin";
    EXPECT_EQ (findItem (items, 1), nullptr) << "no Open editor";
    fx->choose (9);
    // The restart cannot succeed here, so the error box is the evidence that item 9 was carried
    // out.
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Couldn't restart the plugin");
    EXPECT_TRUE (fx->messages[0].second.isNotEmpty());

    fx->messages.clear();
    w.insertClicked (0, 1, anchor, false);
    EXPECT_EQ (fx->menus.size(), 1u) << "no menu: the plug-in is tried again";
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Plugin still not running");
    EXPECT_EQ (offline.plugin, nullptr);
    // The slot keeps the same sentence the user was shown, so the two must not drift apart.
    EXPECT_EQ (offline.offlineReason, fx->messages[0].second);
}

// A menu is answered some time after it opens, and the chain may have changed by then. The handler
// therefore has to look for the slot again when the answer comes instead of trusting the old
// index.
TEST_F (SlotActions, TheSlotMenuActsOnTheSlotFoundAgainWhenPicked)
{
    auto& w = window();
    put (0, "A");
    put (0, "B");
    auto& c = put (0, "C");

    struct Case { int slot; int id; const char* after; };
    // Each step works on the result of the one before. Item 7 moves A one place later, giving
    // B,A,C; item 6 moves C from slot 2 one place earlier, giving B,C,A; item 8 removes C from
    // slot 1, leaving B,A.
    for (const auto& step : { Case { 0, 7, "B,A,C" }, Case { 2, 6, "B,C,A" }, Case { 1, 8, "B,A" } })
    {
        w.insertClicked (0, step.slot, anchor, true);
        fx->choose (step.id);
        EXPECT_EQ (names (0), step.after) << "item " << step.id;
    }

    // Bypass flips; the menu's result comes after the chain changed under it.
    w.insertClicked (0, 1, anchor, true);
    fx->choose (2);
    EXPECT_TRUE (engine->chainFor (0)->getSlot (1)->bypassed.load());
    w.insertClicked (0, 1, anchor, true);
    // Removes A while its menu is still open. B must survive the Remove answer that follows.
    engine->removePlugin (0, 1);
    fx->choose (8);
    EXPECT_EQ (names (0), "B") << "the slot was gone when its menu answered: nothing happens";

    // An auto-bypassed plug-in is turned back on from its menu.
    auto& hot = *engine->chainFor (0)->getSlot (0);
    hot.setFault (fault::Reason::tooMuchCpu);
    w.insertClicked (0, 0, anchor, true);
    fx->choose (3);
    EXPECT_FALSE (hot.faulted.load());
    EXPECT_EQ (hot.faultReason.load(), fault::Reason::none);
    juce::ignoreUnused (c);
}

// The source plug-in is not loaded and its copies fail, so each target leaves a message that can
// be counted. Channels 1, 2 and 4 are selected and 1 is the source, which makes two.
TEST_F (SlotActions, CopyToTheOtherSelectedChannelsKeepsTheSelectionAndReportsEachFailure)
{
    auto& w = window();
    put (1, "Gone", false);
    w.selectChannel (1, {});
    w.selectChannel (2, juce::ModifierKeys::commandModifier);
    w.selectChannel (4, juce::ModifierKeys::commandModifier);

    // Opening the menu on a slot of a selected channel must not reduce the selection to that
    // channel, or the copy would have no targets left.
    w.insertClicked (1, 0, anchor, true);
    EXPECT_TRUE (w.isChannelSelected (1) && w.isChannelSelected (2) && w.isChannelSelected (4));
    const auto texts = itemTexts (fx->menus.back().menu);
    EXPECT_TRUE (texts.contains ("10:Copy to the other selected channels"));

    fx->choose (10);
    ASSERT_EQ (fx->messages.size(), 2u) << "one box per target, the source skipped";
    EXPECT_EQ (fx->messages[0].first, "Couldn't copy to " + engine->chainName (2));
    EXPECT_EQ (fx->messages[1].first, "Couldn't copy to " + engine->chainName (4));

    // A single selected channel offers no copy.
    w.selectChannel (1, {});
    w.insertClicked (1, 0, anchor, true);
    EXPECT_FALSE (itemTexts (fx->menus.back().menu).contains ("10:Copy to the other selected channels"));
}

// A toggle spreads to the other selected buses, but just to a plug-in of the same name in the same
// slot. A user key that names the affected plug-ins has to follow, so its light agrees with the
// bypass state.
TEST_F (SlotActions, TheBypassButtonTurnsAnAutoBypassedPluginBackOnAndSpreadsOverSelectedBuses)
{
    auto& w = window();
    // The returned index is checked because the chain numbers below rely on it: bus i is chain
    // 1000 + i.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ (engine->addAuxBus ("Mix " + juce::String (i), true, false), i);
    auto& first = put (1000, "Comp");
    auto& same = put (1001, "Comp");
    auto& other = put (1002, "EQ");
    w.selectBus (0, {});
    w.selectBus (1, juce::ModifierKeys::commandModifier);
    w.selectBus (2, juce::ModifierKeys::commandModifier);

    auto& key = engine->userKeys.keys[0];
    key.kind = UserKey::Kind::plugins;
    // The key refers to plug-ins by uid, not by chain and slot.
    key.plugins = { first.uid, same.uid };
    key.off = false;

    w.insertToggled (1000, 0);
    EXPECT_TRUE (first.bypassed.load());
    EXPECT_TRUE (same.bypassed.load()) << "the same plug-in at the same place";
    EXPECT_FALSE (other.bypassed.load()) << "another plug-in stays as it is";
    EXPECT_TRUE (key.off) << "every plug-in the key names is bypassed: it lights";

    w.insertToggled (1000, 0);
    EXPECT_FALSE (first.bypassed.load());
    EXPECT_FALSE (same.bypassed.load());
    EXPECT_FALSE (key.off);

    other.setFault (fault::Reason::invalidAudio);
    // On an auto-bypassed plug-in the first press clears the fault and leaves the bypass flag
    // alone; flipping it as well would keep the plug-in silent.
    w.insertToggled (1002, 0);
    EXPECT_FALSE (other.faulted.load());
    EXPECT_FALSE (other.bypassed.load()) << "turned back on, not bypassed";

    // A crashed worker is bypassed like any other plug-in: only a restart helps it.
    other.setFault (fault::Reason::sandboxStalled);
    w.insertToggled (1002, 0);
    EXPECT_TRUE (other.bypassed.load());
    EXPECT_TRUE (other.faulted.load());
}

// Covers drops within a chain, between chains and onto a full chain, each starting from A,B,C in
// chain 0. The target slot is counted before the dragged plug-in is taken out.
TEST_F (SlotActions, DropsReorderMoveAndRefuseAFullChain)
{
    auto& w = window();
    struct Case { const char* what; int fromChain, fromSlot, toChain, toSlot; const char* zero; const char* one; };
    // In the first row A is dropped on slot 2, where C sits. Taking A out moves C to slot 1, and A
    // goes in just before it: B,A,C. Slot 3 or beyond means the end, so A lands behind C.
    const Case cases[] = {
        { "first onto the third place", 0, 0, 0, 2, "B,A,C", "" },
        { "first onto the add slot", 0, 0, 0, 3, "B,C,A", "" },
        { "last onto the first", 0, 2, 0, 0, "C,A,B", "" },
        { "past the end appends", 0, 0, 0, 99, "B,C,A", "" },
        { "to another chain", 0, 1, 1, 0, "A,C", "B" },
        { "a slot that is not there", 0, 5, 1, 0, "A,B,C", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        engine->chainFor (0)->clearInserts();
        engine->chainFor (1)->clearInserts();
        for (const auto* n : { "A", "B", "C" })
            put (0, n);
        // Null for the row that names slot 5 of a three-slot chain. The pointer check below is
        // skipped then, and the drop must change nothing.
        auto* moving = engine->chainFor (c.fromChain)->getSlot (c.fromSlot);
        w.insertDropped (c.fromChain, c.fromSlot, c.toChain, c.toSlot, false);
        EXPECT_EQ (names (0), c.zero);
        EXPECT_EQ (names (1), c.one);
        if (moving != nullptr && c.toChain != c.fromChain)
        {
            // The same object in the new chain means the plug-in was handed over, not loaded a
            // second time.
            EXPECT_EQ (engine->chainFor (1)->getSlot (0), moving) << "the slot itself moved";
        }
    }
    EXPECT_TRUE (fx->messages.empty());

    // Into a full chain: refused, both chains as they were; inside it, reordering works.
    engine->chainFor (1)->clearInserts();
    for (int i = 0; i < 10; ++i)
        put (1, juce::String (i));
    w.insertDropped (0, 0, 1, 0, false);
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Couldn't move the plugin");
    EXPECT_EQ (fx->messages[0].second, engine->chainName (1) + " already has 10 plugins.");
    EXPECT_EQ (names (0), "A,B,C");
    EXPECT_EQ (names (1), "0,1,2,3,4,5,6,7,8,9");
    // Moving inside a full chain keeps the count at ten, so the limit does not apply.
    w.insertDropped (1, 9, 1, 0, false);
    EXPECT_EQ (names (1), "9,0,1,2,3,4,5,6,7,8");

    // A copy of a plug-in installed nowhere fails with the engine's sentence.
    w.insertDropped (0, 0, 2, 0, true);
    ASSERT_EQ (fx->messages.size(), 2u);
    EXPECT_EQ (fx->messages[1].first, "Couldn't copy the plugin");
    EXPECT_EQ (names (2), "");
}

// The second argument is the first slot the menu lists. With 7, slots 7 and 8 appear with ids 8
// and 9, the slot index plus one, while 1000 adds a plug-in.
TEST_F (SlotActions, TheOverflowMenuOpensEditorsAndAddsUntilTheChainIsFull)
{
    auto& w = window();
    knownEffect ("Verb");
    for (int i = 0; i < 9; ++i)
        put (5, "P" + juce::String (i), false);
    // A bypassed plug-in is marked "(off)" in the menu text.
    engine->chainFor (5)->getSlot (8)->bypassed = true;

    w.showMorePlugins (5, 7, anchor);
    EXPECT_TRUE (w.isChannelSelected (5));
    ASSERT_EQ (fx->menus.size(), 1u);
    EXPECT_EQ (itemTexts (fx->menus[0].menu).joinIntoString ("|"),
               "0:More plug-ins on " + engine->chainName (5) + "|8:8. P7|9:9. P8 (off)|1000:Add a plug-in...");
    fx->choose (1000);
    ASSERT_EQ (fx->callOuts.size(), 1u) << "the search, to append";

    put (5, "P9", false);
    w.showMorePlugins (5, 7, anchor);
    const auto items = main_test::RecordedEffects::items (fx->menus.back().menu);
    ASSERT_NE (findItem (items, 1000), nullptr);
    EXPECT_FALSE (findItem (items, 1000)->isEnabled);
    ASSERT_NE (findItem (items, 1001), nullptr);
    EXPECT_EQ (findItem (items, 1001)->text, "This chain is full (10 plug-ins)");
    EXPECT_FALSE (findItem (items, 1001)->isEnabled);

    // The main bus's overflow leaves the selection alone.
    w.showMorePlugins (2000, 0, anchor);
    EXPECT_TRUE (w.isChannelSelected (5));
}

// Lists the plug-ins that use channel 0 as their key source. "Self" sits on channel 0 and is left
// out, "Other" listens to channel 3, and "Gate" counts although its stored key also carries the
// follows-fader flag.
TEST_F (SlotActions, SidechainLinesNameThePluginsElsewhereThatTheStripKeys)
{
    auto& w = window();
    put (1, "Ducker", true, true).keys = { keysource::forChannel (0) };
    put (0, "Self", true, true).keys = { keysource::forChannel (0) };
    put (4, "Gate", true, true).keys = { storedkey::encode (keysource::forChannel (0), storedkey::followsFader) };
    put (4, "Other", true, true).keys = { keysource::forChannel (3) };

    const auto arrow = juce::String::fromUTF8 ("SC \xe2\x86\x92 ");
    EXPECT_EQ (w.sidechainLines (0),
               juce::StringArray (arrow + "Ducker on " + engine->chainName (1), arrow + "Gate on " + engine->chainName (4)));
    EXPECT_TRUE (w.sidechainLines (7).isEmpty());

    // A line past the end opens nothing; a line opens the editor of its plug-in.
    w.sidechainLineClicked (0, 2);
    EXPECT_TRUE (w.windows().noneOpen());
    w.sidechainLineClicked (0, 1);
    ASSERT_EQ (w.windows().openCount(), 1u);
    EXPECT_EQ (w.windows().openSlots().front(), engine->chainFor (4)->getSlot (0));
    // Closes the editor while the slot it shows still exists.
    w.windows().closeAll();
}
