// The top menus, the command finder, the learn panel, safe mode, the keyboard
// and MIDI as the main window runs them, over a real engine, with the screen
// replaced by a recorder so every menu and question is read as data.

#include "model/SceneManager.h"
#include "model/UserKeys.h"
#include "tests/common/TestSupport.h"
#include "ControllerFixture.h"
#include "RecordedEffects.h"

#include "desk/RoutingMemory.h"
#include "engine/InsertSlot.h"
#include "halvoui/CommandFinder.h"
#include "halvoui/HelpCards.h"
#include "halvoui/LearnPanel.h"
#include "halvoui/Skin.h"
#include "tests/common/PluginSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/main/MenuCommands.h"
#include "ui/main/Usage.h"

#include <set>

namespace main_test
{
namespace
{
namespace cmd = cindral::menucommands;

// The text character is 0, so these presses are told apart by key code and modifiers alone. The
// on-screen test at the end builds its Ctrl+K by hand because there the character matters.
juce::KeyPress press (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }
// JUCE's commandModifier is Ctrl on Windows and Linux and the Command key on macOS, so the
// shortcuts built with it follow the platform.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

/** The items a menu shows, depth first, without separators and headers. */
std::vector<juce::PopupMenu::Item> choosable (const juce::PopupMenu& menu)
{
    // An entry that opens a sub-menu is left out too, since it can't be picked itself. Its
    // children still appear, because the recorder's list has already been flattened.
    std::vector<juce::PopupMenu::Item> out;
    for (const auto& item : RecordedEffects::items (menu))
        if (! item.isSeparator && ! item.isSectionHeader && item.subMenu == nullptr)
            out.push_back (item);
    return out;
}

// The pointer refers into a static list that the next call replaces, so use it at once and never
// hold two results together. It is null when no choosable item has the id; the tests dereference
// it directly, so they must ask for an id the menu holds.
const juce::PopupMenu::Item* itemWithId (const juce::PopupMenu& menu, int id)
{
    static std::vector<juce::PopupMenu::Item> kept;
    kept = choosable (menu);
    for (const auto& item : kept)
        if (item.itemID == id)
            return &item;
    return nullptr;
}
} // namespace

// Each test calls open() first: until then there is no window, `screen` is null and nothing is
// counted. The recorder's lists only grow, so tests compare sizes or look at back() and never
// expect a list to start afresh for a new step.
class MenusTest : public ControllerFixture
{
protected:
    // The usage observer is installed after build(), so names reported while the window is being
    // built are not in `counted`. Every count a test sees starts from this point.
    cindral::MainComponent& open()
    {
        auto& w = build();
        auto recorded = std::make_unique<RecordedEffects>();
        // The plain pointer is taken before the move, because the window takes over the recorder
        // and the unique_ptr is empty afterwards.
        screen = recorded.get();
        w.useEffects (std::move (recorded));
        cindral::usage::observer() = [this] (const char* name) { counted.add (name); };
        return w;
    }

    // The observer is global and captures this fixture. It is cleared here, before `counted` and
    // the base fixture are destroyed, so a usage report during teardown or in a later test can't
    // write into a dead object.
    ~MenusTest() override { cindral::usage::observer() = nullptr; }

    // The comparison is exact, so a misspelt usage name gives 0. A test that expects 0 should
    // therefore use a name that another test sees counted.
    int countOf (const char* name) const
    {
        int n = 0;
        for (const auto& c : counted)
            n += c == name ? 1 : 0;
        return n;
    }

    /** Runs the tasks the controller posted to the message loop. */
    static void settle() { testing_support::settleMessages (50); }

    // Not owned: the window holds the recorder, so this pointer is good only as long as the window
    // keeps these effects.
    RecordedEffects* screen = nullptr;
    juce::StringArray counted;
};

//==============================================================================
TEST_F (MenusTest, EachTopMenuButtonOpensItsMenuUnderItAndRunsThePick)
{
    auto& w = open();
    for (int menu = 0; menu < 4; ++menu)
    {
        // Bound by reference because the test compares the button's address with the menu's target
        // component.
        auto& button = w.getTopBar().menuButtons[(size_t) menu];
        w.showTopMenu (cmd::menuAt (menu), button);
        ASSERT_EQ (screen->menus.size(), (size_t) menu + 1);
        const auto& shown = screen->menus.back();
        EXPECT_EQ (shown.options.getTargetComponent(), &button);
        EXPECT_EQ (shown.options.getMinimumWidth(), 260);

        // A second menu is filled directly and compared item by item, so this test checks that the
        // button shows what fillMenu builds without repeating the menu texts here.
        juce::PopupMenu expected;
        w.fillMenu (cmd::menuAt (menu), expected);
        const auto a = choosable (shown.menu), b = choosable (expected);
        ASSERT_EQ (a.size(), b.size()) << menu;
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ (a[i].text, b[i].text);
    }
    EXPECT_EQ (countOf ("menu_open"), 4);

    // The Tools menu is the last one shown; its pick runs through the dispatcher.
    screen->choose (612);
    // The lead dip is the id minus 600: 612 gives 12 dB, which differs from the 5 dB the engine
    // starts with, so the change is visible.
    EXPECT_EQ (engine->focusLeadDb.load(), 12.0f);
    // A JUCE menu reports 0 when it is closed without a pick, so 0 must never be used as a command
    // id.
    screen->choose (0);
    EXPECT_EQ (engine->focusLeadDb.load(), 12.0f) << "dismissed";
}

TEST_F (MenusTest, VolunteerModeLeavesOnlyTheUnlockItemUnderEveryButton)
{
    auto& w = open();
    w.setVolunteerMode (true);
    for (int menu = 0; menu < 4; ++menu)
    {
        w.showTopMenu (cmd::menuAt (menu), w.getTopBar().menuButtons[(size_t) menu]);
        const auto& shown = screen->menus.back();
        EXPECT_EQ (shown.options.getTargetComponent(), &w.getTopBar().menuButtons[(size_t) menu]);
        EXPECT_EQ (shown.options.getMinimumWidth(), 240);
        const auto all = RecordedEffects::items (shown.menu);
        // One header and one item. The size is asserted first because both entries are indexed
        // below.
        ASSERT_EQ (all.size(), 2u);
        EXPECT_TRUE (all[0].isSectionHeader);
        EXPECT_EQ (all[0].text, "Volunteer mode");
        EXPECT_EQ (all[1].itemID, 1);
        EXPECT_EQ (all[1].text, "Unlock (engineer PIN)...");
        EXPECT_TRUE (all[1].isEnabled);
    }
    // The locked menu is not reported as an opened menu, so the count stays at 0 after four
    // clicks.
    EXPECT_EQ (countOf ("menu_open"), 0);

    // The finder button and Ctrl+K show the same menu under Find.
    w.showFinder();
    EXPECT_EQ (w.finderIfOpen(), nullptr);
    EXPECT_EQ (screen->menus.back().options.getTargetComponent(), &w.getTopBar().findButton);
    EXPECT_TRUE (w.keyPressed (press ('k', ctrl), nullptr));
    // Four menus from the loop, one from showFinder() and one from Ctrl+K make 6.
    EXPECT_EQ (screen->menus.size(), 6u);
    EXPECT_EQ (w.finderIfOpen(), nullptr);
    EXPECT_EQ (countOf ("find_open"), 0);

    // REC, the SAFE MODE cell and the routing cell start, stop, restart and
    // reroute: locked, each offers the unlock item only.
    marker.existedAtStart = true;   // SAFE MODE would offer to start held-back plug-ins
    // With existedAtStart set, an unlocked click on SAFE MODE would ask a question, as the safe
    // mode tests show. That makes the empty question list below a real check of the lock and not
    // just an idle cell.
    const std::pair<const char*, std::function<void()>> lockedCells[] = {
        { "REC", [&w] { w.getTopBar().onRecord(); } },
        { "SAFE MODE", [&w] { w.getTopBar().onSafeModeClick(); } },
        { "routing", [&w] { w.getTopBar().onRoutingClick(); } },
    };
    for (const auto& [cell, click] : lockedCells)
    {
        // Menus have piled up from the steps above, so each click is measured against the count
        // just before it.
        const auto before = screen->menus.size();
        click();
        ASSERT_EQ (screen->menus.size(), before + 1) << cell;
        const auto all = RecordedEffects::items (screen->menus.back().menu);
        ASSERT_EQ (all.size(), 2u) << cell;
        EXPECT_EQ (all[0].text, "Volunteer mode") << cell;
        EXPECT_EQ (all[1].text, "Unlock (engineer PIN)...") << cell;
        EXPECT_TRUE (screen->questions.empty()) << cell;
        EXPECT_TRUE (screen->messages.empty()) << cell;
    }
    // The routing cell is the last one clicked. Its menu hangs from the whole top bar, as the cell
    // is not one of the menu buttons.
    EXPECT_EQ (screen->menus.back().options.getTargetComponent(), &w.getTopBar());
    marker.existedAtStart = false;

    // The welcome page command does nothing while locked.
    w.getWelcomeView().setVisible (false);
    // The page was hidden first, so a command that slipped past the lock would make it visible.
    // The same command is run again after unlocking to show that the lock alone held it back.
    w.runMenuCommand (cmd::welcomePage);
    EXPECT_FALSE (w.getWelcomeView().isVisible());
    w.setVolunteerMode (false);
    w.runMenuCommand (cmd::welcomePage);
    EXPECT_TRUE (w.getWelcomeView().isVisible());
}

TEST_F (MenusTest, DispatcherTable)
{
    auto& w = open();
    engine->focusOn = false;
    engine->crowdMode = 0;

    // Each row holds the whole state expected after its id, not just the field that changes, so a
    // command that touches a second setting fails too. The counts in focusChanges are running
    // totals.
    struct Step { int id; float lead, voices; int crowd; bool focus; int focusChanges; };
    // The rows run in order on one engine and build on each other. The first row also fixes the
    // starting values, 5 dB and 3 dB. Lead ids count from 600 (619 gives 19), voices ids from 630
    // (649 gives 19) and crowd ids from 660 (662 gives mode 2); id 40 toggles focus.
    const Step steps[] = {
        { 0, 5.0f, 3.0f, 0, false, 0 },     // dismissed: nothing
        { 42, 5.0f, 3.0f, 0, false, 0 },    // outside the id space
        { 619, 19.0f, 3.0f, 0, false, 0 },  // any lead dip the range allows, not only the offered ones
        { 630, 19.0f, 0.0f, 0, false, 0 },  // "Not at all"
        { 649, 19.0f, 19.0f, 0, false, 0 },
        { 661, 19.0f, 19.0f, 1, false, 1 },
        { 662, 19.0f, 19.0f, 2, false, 2 },
        { 40, 19.0f, 19.0f, 2, true, 3 },
        { 40, 19.0f, 19.0f, 2, false, 4 },
        { 620, 19.0f, 19.0f, 2, false, 4 }, // between the ranges
        { 663, 19.0f, 19.0f, 2, false, 4 },
    };
    for (const auto& s : steps)
    {
        w.runMenuCommand (s.id);
        EXPECT_EQ (engine->focusLeadDb.load(), s.lead) << s.id;
        EXPECT_EQ (engine->focusVoicesDb.load(), s.voices) << s.id;
        EXPECT_EQ (engine->crowdMode.load(), s.crowd) << s.id;
        EXPECT_EQ (engine->focusOn.load(), s.focus) << s.id;
        // Only the crowd mode and the focus switch report a change: 661, 662 and 40 twice make 4.
        // Picking a dip adds nothing.
        EXPECT_EQ (countOf ("focus_change"), s.focusChanges) << s.id;
    }
    EXPECT_TRUE (screen->menus.empty());
    EXPECT_TRUE (screen->questions.empty());
    EXPECT_TRUE (screen->messages.empty());

    // The voices menu ticks what was chosen, the next time it opens.
    w.runMenuCommand (630);
    // The tick is worked out when the menu is filled, so the menu has to be built after the
    // command has run.
    juce::PopupMenu tools;
    w.fillMenu (cmd::Menu::tools, tools);
    EXPECT_TRUE (itemWithId (tools, 630)->isTicked);
}

TEST_F (MenusTest, SettingsTheSetupMenuFlips)
{
    auto& w = open();
    // Both switches are set on explicitly, so the first run of each command must turn its switch
    // off.
    engine->sandboxThirdParty = true;
    engine->latencyCompensation = true;

    w.runMenuCommand (cmd::sandbox);
    EXPECT_FALSE (engine->sandboxThirdParty.load());
    // The fallback is the opposite of the expected value. If the key had not been stored at all,
    // the fallback would come back and the check would fail. The other settings checks in this
    // file use the same trick.
    EXPECT_FALSE (settings->getBoolValue ("sandboxThirdParty", true));
    ASSERT_EQ (screen->messages.size(), 1u);
    EXPECT_EQ (screen->messages[0].first, "Plugin sandbox");
    EXPECT_TRUE (screen->messages[0].second.contains ("run inside Pondera"));
    EXPECT_EQ (countOf ("sandbox_off"), 1);

    // The command list is fetched anew on each call, so the tick reflects the engine at that
    // moment. The empty Command at the end only gives the lambda a value to return when the id is
    // not listed.
    auto sandboxCommand = [&]
    {
        for (const auto& c : w.finderCommands())
            if (c.id == cmd::sandbox)
                return c;
        return halvo::CommandFinder::Command {};
    };
    EXPECT_FALSE (sandboxCommand().ticked);
    w.runMenuCommand (cmd::sandbox);
    EXPECT_TRUE (engine->sandboxThirdParty.load());
    EXPECT_TRUE (screen->messages.back().second.contains ("in their own sandbox"));
    EXPECT_TRUE (sandboxCommand().ticked);

    w.runMenuCommand (cmd::latencyCompensation);
    EXPECT_FALSE (engine->latencyCompensation.load());
    EXPECT_FALSE (settings->getBoolValue ("latencyCompensation", true));
    EXPECT_EQ (countOf ("latency_comp_off"), 1);

    // The setting counts as on to begin with, so the first run must store false and the second
    // true.
    for (const bool expected : { false, true })
    {
        w.runMenuCommand (cmd::welcomeAtStart);
        EXPECT_EQ (settings->getBoolValue ("welcome.atStart", ! expected), expected);
    }
    // Two independent switches share the loop. Auto-route is checked both in the running device
    // code and in the settings, since either could change without the other.
    for (const bool expected : { false, true })
    {
        w.runMenuCommand (cmd::autoRoute);
        EXPECT_EQ (w.devices().autoRoute(), expected);
        EXPECT_EQ (settings->getBoolValue ("autoRoute", ! expected), expected);
        w.runMenuCommand (cmd::autoSwitchToDesk);
        EXPECT_EQ (settings->getBoolValue ("autoSwitchToDesk", ! expected), expected);
    }

    {
        // The skin changes at run time through the application's look.
        cindral::CindralLookAndFeel look;
        // JUCE doesn't take ownership of the default look, so `look` has to outlive its use. That
        // is why the default is set back to null at the end of this block, before `look` is
        // destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        w.runMenuCommand (cmd::skinFirst + 2);
        EXPECT_EQ (halvoui::skinKind(), halvoui::SkinKind::grey);
        // The stored number is the offset from skinFirst, not the command id, so adding a skin in
        // the middle of the range would change the meaning of settings already saved.
        EXPECT_EQ (settings->getIntValue ("skin"), 2);
        juce::PopupMenu setup;
        w.fillMenu (cmd::Menu::setup, setup);
        EXPECT_TRUE (itemWithId (setup, cmd::skinFirst + 2)->isTicked);
        // The skin is read through a free function and so is shared beyond this window. Picking
        // offset 0 brings back the dark one before the block ends.
        w.runMenuCommand (cmd::skinFirst);
        EXPECT_EQ (halvoui::skinKind(), halvoui::SkinKind::dark);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    w.runMenuCommand (cmd::about);
    EXPECT_EQ (screen->messages.back().first, "Pondera 0.31.0");
}

TEST_F (MenusTest, MarkingAnInterfaceAsADeskAndForgettingItsRouting)
{
    auto& w = open();
    w.devices().setAutoRoute (false);   // marking would route at once otherwise
    // The command acts on the current interface key, so one must be set before it runs. The same
    // key is used for the desk list, the last desk and the remembered routing.
    w.devices().setCurrentKey ("ALSA|Scarlett 18i20");

    w.runMenuCommand (cmd::manualDesk);
    EXPECT_TRUE (w.devices().manualDesks().contains ("ALSA|Scarlett 18i20"));
    EXPECT_EQ (settings->getValue ("manualDesks"), "ALSA|Scarlett 18i20");
    EXPECT_EQ (settings->getValue ("lastDesk"), "ALSA|Scarlett 18i20");
    juce::PopupMenu setup;
    w.fillMenu (cmd::Menu::setup, setup);
    EXPECT_TRUE (itemWithId (setup, cmd::manualDesk)->isTicked);

    // The list becomes Scarlett, Other, Scarlett. Unmarking must remove every copy of the current
    // key; if it removed just one, the interface would still count as a desk. Only Other is left.
    auto marked = w.devices().manualDesks();
    marked.add ("ALSA|Other");
    marked.add ("ALSA|Scarlett 18i20");   // a duplicate from a hand-edited setting
    w.devices().setManualDesks (marked);
    w.runMenuCommand (cmd::manualDesk);
    EXPECT_EQ (w.devices().manualDesks(), juce::StringArray ("ALSA|Other"));
    EXPECT_EQ (settings->getValue ("manualDesks"), "ALSA|Other");

    // The routing remembered for the interface, and for another one.
    auto memory = cindral::autoroute::Memory::fromXmlString (w.devices().memory().toXmlString());
    // This memory was rebuilt from text, so it is separate from the one in use. The two entries
    // take effect only when setMemory() hands the tree back below.
    memory.set ("ALSA|Scarlett 18i20", cindral::autoroute::capture (*engine));
    memory.set ("ALSA|Other", cindral::autoroute::capture (*engine));
    w.devices().setMemory (memory.root);
    juce::PopupMenu before;
    w.fillMenu (cmd::Menu::setup, before);
    EXPECT_TRUE (itemWithId (before, cmd::forgetRouting)->isEnabled);

    w.runMenuCommand (cmd::forgetRouting);
    // Read back from the settings and not from the running memory, which shows that forgetting is
    // stored at once and removes the current key's entry alone.
    const auto stored = cindral::autoroute::Memory::fromXmlString (settings->getValue ("deviceRouting"));
    EXPECT_FALSE (stored.get ("ALSA|Scarlett 18i20").isValid());
    EXPECT_TRUE (stored.get ("ALSA|Other").isValid());
    juce::PopupMenu after;
    w.fillMenu (cmd::Menu::setup, after);
    EXPECT_FALSE (itemWithId (after, cmd::forgetRouting)->isEnabled);
}

TEST_F (MenusTest, HelpCardsSwitchAndTheirSetting)
{
    auto& w = open();
    // The help cards are global. If an earlier test had left them installed, the first half would
    // not exercise the case without cards.
    ASSERT_EQ (halvoui::helpInstance(), nullptr);
    // Stored as true first, so the false read below can only come from the command.
    settings->setValue ("helpCards", true);
    w.runMenuCommand (cmd::helpCards);
    EXPECT_FALSE (settings->getBoolValue ("helpCards", true)) << "no cards installed: stored as off";

    halvoui::installHelpCards (true);
    w.runMenuCommand (cmd::helpCards);
    EXPECT_FALSE (halvoui::helpInstance()->isEnabled());
    EXPECT_FALSE (settings->getBoolValue ("helpCards", true));
    juce::PopupMenu help;
    w.fillMenu (cmd::Menu::help, help);
    EXPECT_FALSE (itemWithId (help, cmd::helpCards)->isTicked);

    w.runMenuCommand (cmd::helpCards);
    EXPECT_TRUE (halvoui::helpInstance()->isEnabled());
    EXPECT_TRUE (settings->getBoolValue ("helpCards", false));
    // Taken away again because the cards outlive this test's window, and the assertion at the top
    // relies on there being none.
    halvoui::removeHelpCards();
}

//==============================================================================
TEST_F (MenusTest, TheFinderListsTheMenusAndRunsThePickAfterItsHandler)
{
    auto& w = open();
    // The window gets a real size before the finder opens; with empty bounds, the check that the
    // finder covers the window would prove nothing.
    w.setBounds (0, 0, 1200, 800);
    w.showFinder();
    ASSERT_NE (w.finderIfOpen(), nullptr);
    EXPECT_EQ (w.finderIfOpen()->getParentComponent(), &w);
    EXPECT_EQ (w.finderIfOpen()->getBounds(), w.getLocalBounds());
    EXPECT_TRUE (w.finderIfOpen()->isVisible());
    EXPECT_EQ (countOf ("find_open"), 1);

    const auto commands = w.finderCommands();
    // The expected list comes from the same four menus the user sees, without the command that
    // opens the finder, which would be pointless inside it. A new menu item is thus covered
    // without a change here.
    std::vector<int> expectedIds;
    for (int menu = 0; menu < 4; ++menu)
    {
        juce::PopupMenu popup;
        w.fillMenu (cmd::menuAt (menu), popup);
        for (const auto& item : choosable (popup))
            if (item.itemID > 0 && item.itemID != cmd::findCommand)
                expectedIds.push_back (item.itemID);
    }
    ASSERT_EQ (commands.size(), expectedIds.size());
    for (size_t i = 0; i < commands.size(); ++i)
        EXPECT_EQ (commands[i].id, expectedIds[i]) << "menu order, sub-menus in place";

    // A disabled command is listed after the enabled matches and never runs.
    ASSERT_EQ (engine->countFaultedPlugins(), 0);
    // Passing false sets the text without a change message, so refresh() has to be called by hand
    // to filter the list. With no faulted plug-in in the engine, the matching command is disabled.
    w.finderIfOpen()->getEditor().setText ("turn", false);
    w.finderIfOpen()->refresh();
    const auto shown = w.finderIfOpen()->getShown();
    ASSERT_FALSE (shown.empty());
    EXPECT_EQ (shown.back().name, "Turn auto-bypassed plugins back on");
    EXPECT_FALSE (shown.back().enabled);
    // Writing i + 1 < size leaves out the last entry, the disabled one, and can't wrap round as
    // size - 1 would on an empty list.
    for (size_t i = 0; i + 1 < shown.size(); ++i)
        EXPECT_TRUE (shown[i].enabled);

    // A pick: run later, then the finder goes.
    w.finderIfOpen()->onRun (605);
    // Both handlers only post their work. The finder must survive until they return, since they
    // are called from inside it.
    w.finderIfOpen()->onClose();
    EXPECT_EQ (engine->focusLeadDb.load(), 5.0f) << "not inside the finder's own handler";
    EXPECT_NE (w.finderIfOpen(), nullptr);
    screen->runPending();
    EXPECT_EQ (engine->focusLeadDb.load(), 5.0f);
    EXPECT_EQ (w.finderIfOpen(), nullptr);

    w.runMenuCommand (cmd::findCommand);
    ASSERT_NE (w.finderIfOpen(), nullptr);
    // This time only a pick is made, without a close. The command runs, but the finder stays open,
    // and the next step relies on that.
    w.finderIfOpen()->onRun (612);
    screen->runPending();
    EXPECT_EQ (engine->focusLeadDb.load(), 12.0f);

    // Ctrl+K closes an open finder; a close posted before it finds nothing to do.
    w.finderIfOpen()->onClose();
    // The key closes the finder at once, while the close posted just before is still waiting. When
    // it runs, the finder it was meant for is gone, and it must cope with that.
    EXPECT_TRUE (w.keyPressed (press ('k', ctrl), nullptr));
    EXPECT_EQ (w.finderIfOpen(), nullptr);
    screen->runPending();
    EXPECT_EQ (countOf ("find_open"), 2);

    // Escape, then Ctrl+K again before the close was carried out: the key
    // opens a new finder, and the old one's close leaves the new one alone.
    ASSERT_TRUE (w.keyPressed (press ('k', ctrl), nullptr));
    ASSERT_NE (w.finderIfOpen(), nullptr);
    // Escape hides the finder at once but leaves its removal to a posted task, so for a moment a
    // finder exists that isn't visible. Ctrl+K must go by visibility here; going by existence
    // alone, it would close instead of open.
    w.finderIfOpen()->getEditor().onEscapeKey();
    EXPECT_FALSE (w.finderIfOpen()->isVisible());
    EXPECT_TRUE (w.keyPressed (press ('k', ctrl), nullptr));
    ASSERT_NE (w.finderIfOpen(), nullptr);
    EXPECT_TRUE (w.finderIfOpen()->isVisible());
    const auto* reopened = w.finderIfOpen();
    screen->runPending();
    EXPECT_EQ (w.finderIfOpen(), reopened) << "the second Ctrl+K was swallowed";
    // Two openings earlier, then one before Escape and one after it. Closing is never counted.
    EXPECT_EQ (countOf ("find_open"), 4);
}

TEST_F (MenusTest, LearnPanelOpensOnceClearsTheNewsDotAndClosesAfterItsClick)
{
    auto& w = open();
    // An older version than the running one is stored and the dot is switched on by hand, so the
    // test sees both change when the panel opens.
    settings->setValue ("learn.seen", "0.30.0");
    w.getTopBar().helpBadge = true;
    w.setLearnOpen (true);
    ASSERT_NE (w.learnPanelIfOpen(), nullptr);
    EXPECT_EQ (w.learnPanelIfOpen()->getParentComponent(), &w);
    EXPECT_TRUE (w.learnPanelIfOpen()->isVisible());
    EXPECT_TRUE (w.learnPanelIfOpen()->isOpaque());
    EXPECT_FALSE (w.getTopBar().helpBadge);
    EXPECT_EQ (settings->getValue ("learn.seen"), "0.31.0");
    EXPECT_EQ (countOf ("learn_open"), 1);

    // Kept to compare identity: asking for an open panel to open again must leave the same object
    // in place and must not count a second opening.
    auto* panel = w.learnPanelIfOpen();
    w.setLearnOpen (true);
    EXPECT_EQ (w.learnPanelIfOpen(), panel);
    EXPECT_EQ (countOf ("learn_open"), 1);

    juce::PopupMenu help;
    w.fillMenu (cmd::Menu::help, help);
    EXPECT_TRUE (itemWithId (help, cmd::learn)->isTicked);

    ASSERT_TRUE (panel->onClose != nullptr);
    // The panel's own callback is running here, so deleting the panel inside it would destroy the
    // function being executed. The removal is posted and happens in runPending().
    panel->onClose();
    EXPECT_EQ (w.learnPanelIfOpen(), panel) << "not deleted under its own click";
    screen->runPending();
    EXPECT_EQ (w.learnPanelIfOpen(), nullptr);
    screen->runPending();

    w.runMenuCommand (cmd::learn);
    EXPECT_NE (w.learnPanelIfOpen(), nullptr);
    EXPECT_EQ (countOf ("learn_open"), 2);
    // The menu command toggles. Closing this way needs no runPending(), because the call doesn't
    // come from inside the panel.
    w.runMenuCommand (cmd::learn);
    EXPECT_EQ (w.learnPanelIfOpen(), nullptr);
}

//==============================================================================
class SafeModeTest : public MenusTest
{
protected:
    // Describes the real test plug-in, so starting it loads an actual plug-in. Tests that need a
    // failure copy this and change the path.
    juce::PluginDescription maker = testing_support::describePlugin (testing_support::makerTestPluginBundle().getFullPathName());

    // Adds a slot that knows which plug-in it wants but holds none, as safe mode leaves it. The
    // chain must exist: ids below 1000 here are channels, and 1000 plus the bus index is an aux
    // bus. The chain owns the slot, so the returned pointer lasts only as long as the slot stays
    // there.
    cindral::InsertSlot* heldBack (int chainId, const juce::PluginDescription& description)
    {
        auto slot = std::make_unique<cindral::InsertSlot>();
        slot->description = description;
        slot->offlineReason = "Held back";
        auto* raw = slot.get();
        engine->chainFor (chainId)->addInsert (std::move (slot), -1);
        return raw;
    }
};

TEST_F (SafeModeTest, StartingTheHeldBackPluginsEndsSafeMode)
{
    marker.existedAtStart = true;
    auto& w = open();
    heldBack (0, maker);
    // The first aux bus has index 0, so its chain is 1000, the one read further down. Using both
    // kinds of chain shows that the start doesn't stop at the channels.
    heldBack (1000 + engine->addAuxBus ("Wedge", false, true), maker);

    w.safeModeClicked();
    ASSERT_EQ (screen->questions.size(), 1u);
    EXPECT_EQ (screen->questions[0].question.title, "Recovering from an unexpected shutdown");
    EXPECT_EQ (screen->questions[0].question.buttons, juce::StringArray ("Start them", "Not yet"));
    // Answers are button indexes: 0 is the first button, 1 the second. Declining must leave the
    // flag and the slots as they were, so that the question can be asked again.
    screen->answer (1);
    EXPECT_TRUE (marker.existedAtStart) << "Not yet";
    EXPECT_EQ (engine->chainFor (0)->getSlot (0)->plugin, nullptr);

    w.safeModeClicked();
    ASSERT_EQ (screen->questions.size(), 2u);
    screen->answer (0);
    EXPECT_FALSE (marker.existedAtStart);
    EXPECT_NE (engine->chainFor (0)->getSlot (0)->plugin, nullptr);
    EXPECT_NE (engine->chainFor (1000)->getSlot (0)->plugin, nullptr);
    EXPECT_TRUE (screen->messages.empty());
    EXPECT_EQ (countOf ("safe_mode_start"), 1);

    // With the flag cleared and nothing faulted there is nothing to decide, so the click gives a
    // message and no third question.
    w.safeModeClicked();
    EXPECT_EQ (screen->questions.size(), 2u);
    ASSERT_EQ (screen->messages.size(), 1u);
    EXPECT_EQ (screen->messages[0].first, "Safe Mode is armed");
}

TEST_F (SafeModeTest, APluginThatWillNotStartIsListedAndTheOthersStart)
{
    marker.existedAtStart = true;
    auto& w = open();
    auto gone = maker;
    gone.name = "Gone Verb";
    gone.fileOrIdentifier = "/nowhere/Gone.vst3";
    // The report names the channel before the plug-in, so the channel gets a name that can be
    // recognised in the text.
    engine->channels[2]->name = "Pastor";
    heldBack (2, gone);
    heldBack (2, maker);

    w.safeModeClicked();
    screen->answer (0);
    EXPECT_FALSE (marker.existedAtStart);
    // The good plug-in sits behind the one that can't load, in slot 1. It starts only if a failure
    // doesn't end the pass through the chain.
    EXPECT_NE (engine->chainFor (2)->getSlot (1)->plugin, nullptr);
    ASSERT_EQ (screen->messages.size(), 1u);
    EXPECT_EQ (screen->messages[0].first, "Some plugins didn't start");
    const auto lines = juce::StringArray::fromLines (screen->messages[0].second);
    // One line for each plug-in that failed. The one that started must not be listed.
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("Pastor: Gone Verb - ")) << lines[0];
    EXPECT_GT (lines[0].length(), juce::String ("Pastor: Gone Verb - ").length()) << "with the engine's reason";

    w.safeModeClicked();
    EXPECT_EQ (screen->messages.back().first, "Safe Mode is armed") << "a slot that failed to start is not offered again";
}

TEST_F (SafeModeTest, RestartRecreatesCrashedPluginsAndLetsTheOthersRunAgain)
{
    auto& w = open();
    juce::String error;
    ASSERT_TRUE (engine->addPlugin (0, maker, -1, error)) << error;
    ASSERT_TRUE (engine->addPlugin (1, maker, -1, error)) << error;
    // The pointers are kept to tell a new slot from the old one after the restart. From then on
    // `crashed` serves only as an address and must not be dereferenced.
    auto* crashed = engine->chainFor (0)->getSlot (0);
    auto* overloaded = engine->chainFor (1)->getSlot (0);
    // Faults are set by hand. The reason picks the remedy: a crashed sandbox has no running
    // plug-in left, so its slot is built anew, while one that used too much CPU is still there and
    // only needs its fault cleared.
    crashed->faulted = true;
    crashed->faultReason = cindral::fault::Reason::sandboxCrashed;
    overloaded->faulted = true;
    overloaded->faultReason = cindral::fault::Reason::tooMuchCpu;

    w.safeModeClicked();
    ASSERT_EQ (screen->questions.size(), 1u);
    EXPECT_EQ (screen->questions[0].question.title, "Plugins taken out for safety");
    EXPECT_TRUE (screen->questions[0].question.message.startsWith ("2 plugin(s) crashed"));
    EXPECT_EQ (screen->questions[0].question.buttons, juce::StringArray ("Restart", "Leave bypassed"));
    screen->answer (1);
    EXPECT_EQ (engine->countFaultedPlugins(), 2);

    w.safeModeClicked();
    screen->answer (0);
    EXPECT_EQ (engine->countFaultedPlugins(), 0);
    EXPECT_NE (engine->chainFor (0)->getSlot (0), crashed) << "recreated";
    EXPECT_EQ (engine->chainFor (1)->getSlot (0), overloaded) << "only let run again";
    EXPECT_TRUE (screen->messages.empty());
}

//==============================================================================
class KeysTest : public MenusTest
{
protected:
    // Replacing uiAction means user keys are written down and not carried out, so any scene change
    // in these tests comes from another route. The keyboard and the clock are the test's own, and
    // recall(0) gives the scene checks a known start at index 0 of 0 to 2.
    cindral::MainComponent& openWithKeys()
    {
        auto& w = open();
        engine->userKeys.uiAction = [this] (int key, bool pressed) { actions.push_back ({ key, pressed }); };
        screen->keyDown = [this] (int code) { return down.count (code) > 0; };
        screen->clock = [this] { return now; };
        for (const auto& name : { "A", "B", "C" })
            engine->sceneManager.add (name);
        engine->sceneManager.recall (0);
        return w;
    }

    // The key index counts from 0, while fKey is the number printed on the keyboard: bind (2, 1)
    // puts the third user key on F1.
    void bind (int key, int fKey)
    {
        auto& k = engine->userKeys.keys[(size_t) key];
        k.kind = cindral::UserKey::Kind::sceneGo;   // one the window carries out: it reaches uiAction
        k.fKey = fKey;
    }

    std::vector<std::pair<int, bool>> actions;
    std::set<int> down;
    // Milliseconds. It moves only when a test sets it, so hold times are exact whatever the speed
    // of the machine.
    double now = 1000.0;
};

TEST_F (KeysTest, AHeldFunctionKeyPressesOnceAndItsReleaseReachesEveryKeyBoundToIt)
{
    auto& w = openWithKeys();
    bind (2, 1);
    bind (5, 1);
    bind (6, 3);

    // The key must be down before the press is sent: the release is found by asking keyDown, and
    // an empty set would mean it had already been let go.
    down.insert (juce::KeyPress::F1Key);
    EXPECT_TRUE (w.keyPressed (press (juce::KeyPress::F1Key), nullptr));
    EXPECT_TRUE (w.keyPressed (press (juce::KeyPress::F1Key), nullptr)) << "auto-repeat is used, and ignored";
    EXPECT_EQ (actions, (std::vector<std::pair<int, bool>> { { 2, true } }));
    EXPECT_EQ (countOf ("user_key"), 1);

    EXPECT_FALSE (w.keyStateChanged (true, nullptr)) << "still held";
    down.clear();
    EXPECT_TRUE (w.keyStateChanged (false, nullptr));
    // The press went to key 2 alone, the first one bound to F1, but the release goes to key 5 as
    // well, which never saw a press. Handlers must accept a release on its own.
    EXPECT_EQ (actions, (std::vector<std::pair<int, bool>> { { 2, true }, { 2, false }, { 5, false } }));
    EXPECT_FALSE (w.keyStateChanged (false, nullptr)) << "released once";

    EXPECT_FALSE (w.keyPressed (press (juce::KeyPress::F5Key), nullptr)) << "bound to nothing";
    // F3 is bound to key 6, yet with Shift it is not taken: function keys work only without
    // modifiers here, so the list stays at 3 entries.
    EXPECT_FALSE (w.keyPressed (press (juce::KeyPress::F3Key, shift), nullptr));
    EXPECT_EQ (actions.size(), 3u);
}

TEST_F (KeysTest, ShortcutsOnTheWelcomePageAndInVolunteerMode)
{
    auto& w = openWithKeys();
    auto& scenes = engine->sceneManager;

    w.getWelcomeView().setVisible (true);
    EXPECT_FALSE (w.keyPressed (press ('s', ctrl), nullptr));
    EXPECT_TRUE (screen->files.empty());
    EXPECT_TRUE (w.keyPressed (press ('o', ctrl), nullptr));
    ASSERT_EQ (screen->files.size(), 1u) << "the session chooser";
    EXPECT_FALSE (screen->files[0].request.save);
    EXPECT_FALSE (w.keyPressed (press ('w', ctrl), nullptr)) << "already home";
    w.getWelcomeView().setVisible (false);

    w.setVolunteerMode (true);
    // The recorder keeps earlier questions, so the count is taken before the locked shortcuts are
    // tried and compared after them.
    const auto questionsBefore = screen->questions.size();
    for (const int letter : { 'n', 'o', 's', 'w' })
        EXPECT_FALSE (w.keyPressed (press (letter, ctrl), nullptr)) << (char) letter;
    EXPECT_FALSE (w.keyPressed (press ('s', ctrl | shift), nullptr));
    EXPECT_EQ (screen->files.size(), 1u);
    EXPECT_EQ (screen->questions.size(), questionsBefore);

    // The scenes step from 0 to 1 with Space, to 2 with Page Down and back to 1 with Page Up.
    // Shift stops Space but not Page Down.
    EXPECT_TRUE (w.keyPressed (press (juce::KeyPress::spaceKey), nullptr));
    EXPECT_EQ (scenes.getCurrentIndex(), 1);
    EXPECT_FALSE (w.keyPressed (press (juce::KeyPress::spaceKey, shift), nullptr));
    EXPECT_TRUE (w.keyPressed (press (juce::KeyPress::pageDownKey, shift), nullptr));
    EXPECT_EQ (scenes.getCurrentIndex(), 2);
    EXPECT_TRUE (w.keyPressed (press (juce::KeyPress::pageUpKey), nullptr));
    EXPECT_EQ (scenes.getCurrentIndex(), 1);

    bind (0, 2);
    EXPECT_TRUE (w.keyPressed (press (juce::KeyPress::F2Key), nullptr)) << "user keys keep working";
    EXPECT_TRUE (w.keyPressed (press (juce::KeyPress::rightKey), nullptr));
    EXPECT_TRUE (w.keyPressed (press ('a', ctrl), nullptr));
}

TEST_F (KeysTest, UpdatingASceneWithNoCurrentSceneSaysSo)
{
    auto& w = open();   // the window's own user-key handling
    auto& key = engine->userKeys.keys[0];
    key.kind = cindral::UserKey::Kind::sceneUpdate;
    key.fKey = 4;

    struct Case { const char* what; std::function<void()> arrange; };
    const Case cases[] = {
        { "no scene at all", [] {} },
        { "the scenes were stored, then removed again", [this]
          {
              // Removed from the end so that both indexes are valid at the time. This leaves an
              // empty list that once had scenes, which a leftover current index could mistake for
              // a usable one.
              engine->sceneManager.add ("A");
              engine->sceneManager.add ("B");
              engine->sceneManager.remove (1);
              engine->sceneManager.remove (0);
          } },
    };
    for (const auto& c : cases)
    {
        c.arrange();
        // The banner from the case before would still be showing, and the second case would pass
        // without doing anything.
        w.getBanner().setVisible (false);
        w.keyStateChanged (false, nullptr);   // F4 let go
        EXPECT_TRUE (w.keyPressed (press (juce::KeyPress::F4Key), nullptr)) << c.what;
        settle();
        EXPECT_TRUE (w.getBanner().isVisible()) << c.what;
        EXPECT_EQ (w.getBanner().getTitle(), "No scene to update") << c.what;
    }
}

//==============================================================================
TEST_F (KeysTest, MidiLearnsAUserKeyTriggerWithoutFiringTheSceneBindings)
{
    auto& w = openWithKeys();
    auto& scenes = engine->sceneManager;
    // The text is kind, channel and number, and true stands for Go. Learning the very note that Go
    // uses is what makes this test tell learning apart from firing.
    w.midiKeys().setSceneTrigger (true, "note:1:60");
    w.midiKeys().toggleLearning (2);

    // A note-off carries no press to learn, so key 2 keeps waiting. Each message is followed by
    // settle(), because the result arrives through the message loop.
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOff (1, 60));
    settle();
    EXPECT_EQ (w.midiKeys().learningKey(), 2) << "a note-off goes on learning";
    EXPECT_EQ (engine->userKeys.keys[2].midi, 0);

    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    settle();
    EXPECT_EQ (w.midiKeys().learningKey(), -1);
    // In a user key's midi field 0 is no trigger and 1 a note; further down, 2 is used for a
    // controller and 3 for a program change.
    EXPECT_EQ (engine->userKeys.keys[2].midi, 1);
    EXPECT_EQ (engine->userKeys.keys[2].midiNumber, 60);
    EXPECT_EQ (engine->userKeys.keys[2].midiChannel, 1);
    EXPECT_EQ (scenes.getCurrentIndex(), 0) << "the learned note is no scene Go";
    EXPECT_TRUE (actions.empty());

    // Learned: the same note now presses key 2 (an assigned one) and goes on to the scene binding.
    engine->userKeys.keys[2].kind = cindral::UserKey::Kind::sceneBack;
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    settle();
    EXPECT_EQ (actions, (std::vector<std::pair<int, bool>> { { 2, true } }));
    // The recorded key action was Scene Back and did nothing to the scenes, so the step from 0 to
    // 1 can only come from the Go binding.
    EXPECT_EQ (scenes.getCurrentIndex(), 1);
    // The message pressed a key and changed the scene but counts once, and the note used for
    // learning doesn't count at all.
    EXPECT_EQ (countOf ("midi_control"), 1);
}

TEST_F (KeysTest, SceneBindingsLearnAndGoWinsATie)
{
    auto& w = openWithKeys();
    using Learn = cindral::MidiKeys::SceneLearn;
    auto& scenes = engine->sceneManager;

    w.midiKeys().learnSceneTrigger (Learn::back);
    // 63 is one below the point where a controller counts as pressed, and 64 is exactly on it, so
    // the pair pins the limit.
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (3, 20, 63));
    settle();
    EXPECT_EQ (w.midiKeys().sceneLearning(), Learn::back) << "below 64 makes no key text";
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (3, 20, 64));
    settle();
    EXPECT_EQ (w.midiKeys().sceneLearning(), Learn::none);
    EXPECT_EQ (w.midiKeys().sceneTrigger (false), "cc:3:20");
    EXPECT_EQ (settings->getValue ("midiBack"), "cc:3:20");
    EXPECT_EQ (scenes.getCurrentIndex(), 0) << "learning recalls nothing";

    // The same controller is now learned for Go while Back still holds it, which sets up the tie
    // below.
    w.midiKeys().learnSceneTrigger (Learn::go);
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (3, 20, 127));
    settle();
    EXPECT_EQ (w.midiKeys().sceneTrigger (true), "cc:3:20");
    EXPECT_EQ (settings->getValue ("midiGo"), "cc:3:20");

    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (3, 20, 127));
    settle();
    EXPECT_EQ (scenes.getCurrentIndex(), 1) << "bound to both: Go";
    EXPECT_EQ (countOf ("midi_control"), 1);
    // Neither message fits: a pitch wheel has no trigger text, and the controller arrives on
    // channel 4 while the binding says channel 3. The scene stays at 1.
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::pitchWheel (3, 100));
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (4, 20, 127));
    settle();
    EXPECT_EQ (scenes.getCurrentIndex(), 1);
}

TEST_F (KeysTest, APedalFoundToLatchTurnsSelfSwitchingOn)
{
    auto& w = openWithKeys();
    auto& key = engine->userKeys.keys[4];
    key.kind = cindral::UserKey::Kind::sceneGo;
    key.midi = 2;
    key.midiChannel = 1;
    key.midiNumber = 64;
    // The repeat filter is turned off, so no press is dropped for coming too soon and only the
    // hold time decides what happens.
    key.ignoreRepeatMs = 0;

    auto send = [&] (int value, double at)
    {
        now = at;
        w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 64, value));
        settle();
    };
    send (127, 1000.0);
    // Held for 1300 - 1000 = 300 ms, under the limit of 700 ms, so the 0 is an ordinary release.
    send (0, 1300.0);   // momentary
    EXPECT_EQ (actions, (std::vector<std::pair<int, bool>> { { 4, true }, { 4, false } }));
    EXPECT_FALSE (key.selfSwitching);

    send (127, 2000.0);
    // Held for 2900 - 2000 = 900 ms. The 0 is then taken as the pedal's next step and becomes a
    // second press instead of a release: two earlier actions and two presses make 4.
    send (0, 2900.0);   // held past 700 ms: a latching pedal
    EXPECT_TRUE (key.selfSwitching);
    EXPECT_EQ (actions.size(), 4u);
    EXPECT_EQ (actions[3], std::make_pair (4, true));

    key.minVelocity = 1;
    key.midi = 1;
    key.minVelocity = 50;
    key.midiNumber = 70;
    // The key now listens for note 70 with a minimum velocity of 50, and 40 is below it, so the
    // action list doesn't grow.
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 70, (juce::uint8) 40));
    settle();
    EXPECT_EQ (actions.size(), 4u) << "softer than the key's minimum";

    // An unassigned key's trigger does nothing.
    auto& blank = engine->userKeys.keys[7];
    // The trigger is complete and the message matches it, but the key's kind is left untouched. A
    // trigger alone must not produce an action.
    blank.midi = 3;
    blank.midiChannel = 1;
    blank.midiNumber = 9;
    w.handleIncomingMidiMessage (nullptr, juce::MidiMessage::programChange (1, 9));
    settle();
    EXPECT_EQ (actions.size(), 4u);
}
} // namespace main_test

namespace main_test
{
//==============================================================================
// A real window under the display server: the top bar's menu button opens
// its menu on screen, and Ctrl+K reaches the window and opens the finder.

namespace
{
    void keepPicture (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("PONDERA_SHOTS", {});
        // Without the environment variable no picture is written, so a normal run leaves no files
        // behind.
        if (folder.isEmpty())
            return;
        const auto file = juce::File (folder).getChildFile (name);
        // JUCE's FileOutputStream continues at the end of an existing file, so an old picture has
        // to go first or the new one would be appended to it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

using MenusWindowTest = ControllerFixture;

TEST_F (MenusWindowTest, MenuButtonAndCtrlKOnScreen)
{
    auto& w = build();
    juce::DocumentWindow window ("Pondera", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (true);
    // Non-owned, because the fixture keeps the component and must still have it after the window
    // is gone. The true makes the window take the content's size.
    window.setContentNonOwned (&w, true);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.toFront (true);
    testing_support::settleMessages (300);
    // A menu closes at once while no window of the program has the focus.
    w.grabKeyboardFocus();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([] { return juce::Process::isForegroundProcess(); }, 3000));
    // The menu is recognised below as the modal component, so none may be there beforehand or the
    // wait would end on the wrong one.
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The Tools button: its menu appears under it.
    auto& tools = w.getTopBar().menuButtons[2];
    // triggerClick() only posts the click, so the menu exists only after the message loop has run.
    tools.triggerClick();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 3000));
    // Read at once: under a display server without a window manager the
    // menu does not keep the focus it needs to stay open for long.
    auto* menu = juce::Component::getCurrentlyModalComponent();
    EXPECT_TRUE (menu->isOnDesktop());
    EXPECT_TRUE (menu->isShowing());
    EXPECT_GE (menu->getWidth(), 260);
    EXPECT_NEAR (menu->getScreenY(), tools.getScreenBounds().getBottom(), 40) << "under the button";
    keepPicture (menu->createComponentSnapshot (menu->getLocalBounds()), "menus-tools-menu.png");
    juce::PopupMenu::dismissAllActiveMenus();
    // While a menu is modal it keeps input from the window, so the Ctrl+K below must wait until it
    // has gone.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000));

    // Ctrl+K as the window receives it: the finder covers the window.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // As the X11 peer reports it: with Control held, the typed character is
    // the control code 0x0b, which a text field does not insert.
    const juce::KeyPress ctrlK ('k', juce::ModifierKeys::commandModifier, 0x0b);
    // The key enters at the peer and travels through JUCE's focus and listener chain, which the
    // direct keyPressed() calls in the tests above skip.
    peer->handleKeyPress (ctrlK);
    ASSERT_NE (w.finderIfOpen(), nullptr);
    EXPECT_TRUE (w.finderIfOpen()->isShowing());
    EXPECT_EQ (w.finderIfOpen()->getBounds(), w.getLocalBounds());
    auto& field = w.finderIfOpen()->getEditor();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 2000))
        << "typing goes to the search field";
    w.finderIfOpen()->getEditor().setText ("crowd", false);
    // The text was set without a change message, so the list is filtered by hand before the
    // picture and the checks.
    w.finderIfOpen()->refresh();
    keepPicture (w.createComponentSnapshot (w.getLocalBounds()), "menus-finder.png");
    ASSERT_FALSE (w.finderIfOpen()->getShown().empty());
    EXPECT_TRUE (w.finderIfOpen()->getShown()[0].path.startsWith ("Tools"));

    // The same key closes it, from inside the search field.
    peer->handleKeyPress (ctrlK);
    // The focus is now in the search field, so this passes only if the field lets the key through
    // to the window. The finder goes at once, without waiting for the message loop.
    EXPECT_EQ (w.finderIfOpen(), nullptr);

    // The content is detached before the local window is destroyed, since the component lives on
    // in the fixture. Leaving the desktop also ends the peer, so `peer` must not be used after
    // this.
    window.clearContentComponent();
    window.removeFromDesktop();
}
} // namespace main_test
