// The four top menus as data: texts, ids, ticks and enabled flags for the
// states that change them, and what the command finder makes of them.

#include "halvoui/CommandFinder.h"
#include "ui/main/MenuCommands.h"
#include "ui/main/TopMenus.h"
#include "ui/TopBar.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
namespace cmd = cindral::menucommands;
using cindral::topmenus::State;
using Item = juce::PopupMenu::Item;

/** Every item of every sub-menu, depth first, as JUCE walks a shown menu. */
std::vector<Item> itemsOf (cmd::Menu menu, const State& state)
{
    // The iterator's second argument makes it descend into sub-menus, so a parent entry comes out
    // first and its children follow, with separators and section headers in the list too. Each
    // item is copied into the vector, which is why the result stays usable after popup goes out of
    // scope here.
    juce::PopupMenu popup;
    cindral::topmenus::fill (menu, state, popup);
    std::vector<Item> all;
    for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
        all.push_back (it.getItem());
    return all;
}

// Gives the first entry with this id and passes over parents that open a sub-menu, even on a
// matching id. The pointer refers into the caller's vector. In find (itemsOf (...), id)->text the
// temporary vector lives until the end of the full expression, so such a call is fine inside one
// EXPECT, but a pointer that is kept needs a named vector. An absent id gives nullptr.
const Item* find (const std::vector<Item>& items, int id)
{
    for (const auto& item : items)
        if (item.itemID == id && item.subMenu == nullptr)
            return &item;
    return nullptr;
}

// Runs the menus in index order through the command finder and gathers the results in one vector,
// so menu order becomes command order. The menu's name is handed over as the root of each
// command's path, which the tests below compare against.
std::vector<halvo::CommandFinder::Command> commandsOf (const State& state)
{
    std::vector<halvo::CommandFinder::Command> out;
    for (int menu = 0; menu < cmd::menuCount; ++menu)
    {
        juce::PopupMenu popup;
        cindral::topmenus::fill (cmd::menuAt (menu), state, popup);
        halvo::CommandFinder::collect (popup, cindral::TopBar::menuName (menu), out);
    }
    return out;
}

juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace

TEST (TopMenus, EveryCommandIdBelongsToOneMenuAndNoIdRepeats)
{
    // One id stands for one command wherever it is picked: in any state each
    // id shows in one menu, once, and the finder lists it once, under that
    // menu's name.
    std::vector<std::pair<const char*, State>> states;
    // Each state is labelled, and the label goes into SCOPED_TRACE so that a failure tells which
    // state produced it.
    states.push_back ({ "fresh", State {} });
    {
        // This state turns on the network desk, a recognised open device, remembered routing and
        // faulted plug-ins together, so items that exist only for a set-up desk, such as the quick
        // switch, take part in the id check.
        State s;
        s.networkDeskSetUp = true;
        s.lastDeskName = "FOH";
        s.deviceKey = "ALSA|WING";
        s.deviceIsDesk = true;
        s.deviceOpen = true;
        s.routingRemembered = true;
        s.faultedPlugins = 2;
        s.remoteOn = true;
        s.learnOpen = true;
        s.helpCardsOn = true;
        states.push_back ({ "everything set up", s });
    }
    // Both family names change item texts. These states also use a device marked as a desk by
    // hand, where the state above has a recognised one.
    for (const char* family : { "WING card", "X32" })
    {
        State s;
        s.family = family;
        s.networkDeskSetUp = true;
        s.deviceKey = "JACK|Card";
        s.markedAsDesk = true;
        s.knownDeskName = "Stage";
        states.push_back ({ family, s });
    }
    {
        State s;
        s.welcomeShown = true;
        s.locked = true;
        states.push_back ({ "welcome, locked", s });
    }

    // Maps a finder path back to a menu index. A top-level command has the bare menu name as its
    // path, a nested one has the name followed by the separator, as in "Setup › Engine". Requiring
    // the separator after the name stops a menu whose name merely begins another's from matching.
    // The result -1 equals no recorded index, so an unknown path fails the comparison below.
    const auto menuOfPath = [] (const juce::String& path)
    {
        for (int menu = 0; menu < cmd::menuCount; ++menu)
        {
            const auto name = cindral::TopBar::menuName (menu);
            if (path == name || path.startsWith (name + utf8 (" \xe2\x80\xba ")))
                return menu;
        }
        return -1;
    };

    for (const auto& [what, s] : states)
    {
        SCOPED_TRACE (what);
        // Holds the menu in which each id was first met. emplace leaves an existing entry alone,
        // so on a repeat at->second still names the earlier menu for the failure message.
        std::map<int, int> menuOfId;
        for (int menu = 0; menu < cmd::menuCount; ++menu)
        {
            for (const auto& item : itemsOf (cmd::menuAt (menu), s))
            {
                // Parents, separators and headers are not commands, so their ids take no part in
                // the uniqueness check.
                if (item.subMenu != nullptr || item.isSeparator || item.isSectionHeader)
                    continue;
                // Hint rows share one id and would fail as repeats. They must be disabled, and
                // they stay out of menuOfId, so a finder that listed a hint would fail the lookup
                // further down.
                if (item.itemID == cmd::hint)
                {
                    EXPECT_FALSE (item.isEnabled) << item.text;
                    continue;
                }
                EXPECT_GT (item.itemID, 0) << item.text;
                const auto [at, fresh] = menuOfId.emplace (item.itemID, menu);
                EXPECT_TRUE (fresh) << "id " << item.itemID << " \"" << item.text << "\" in menu " << menu
                                    << ", already in menu " << at->second;
            }
        }
        EXPECT_FALSE (menuOfId.empty());

        // Counts how often the finder lists each id. Looking up an id it never listed yields 0, so
        // the final comparison with 1 catches a missing command as well as a doubled one.
        std::map<int, int> listed;
        for (const auto& c : commandsOf (s))
        {
            ++listed[c.id];
            const auto shownIn = menuOfId.find (c.id);
            // This has to be an ASSERT, because the next line dereferences the iterator.
            ASSERT_NE (shownIn, menuOfId.end()) << c.name << " is in no menu";
            EXPECT_EQ (menuOfPath (c.path), shownIn->second) << c.name << " under " << c.path;
        }
        for (const auto& [id, menu] : menuOfId)
            EXPECT_EQ (listed[id], 1) << "id " << id << " of menu " << menu;

        // An index just past the last menu and a negative one must both lead to a menu that fills
        // with nothing.
        EXPECT_TRUE (itemsOf (cmd::menuAt (cmd::menuCount), s).empty());
        EXPECT_TRUE (itemsOf (cmd::menuAt (-1), s).empty());
    }
}

TEST (TopMenus, SessionMenuInOrderWithItsShortcuts)
{
    const auto items = itemsOf (cmd::Menu::session, State {});
    // A row with a null text stands for a separator. The ids are written as plain numbers, so
    // renumbering a command constant makes this test fail even if the menu and the constant still
    // agree.
    struct Row { int id; const char* text; const char* keys; };
    const Row rows[] = {
        { 1, "New session", "Ctrl+N" },
        { 2, "Open session...", "Ctrl+O" },
        { 3, "Save session", "Ctrl+S" },
        { 4, "Save session as...", "Ctrl+Shift+S" },
        { 0, nullptr, nullptr },   // separator
        { 36, "Close session (back to the home screen)", "Ctrl+W" },
        { 33, "Welcome page (audio setup and sessions)", "" },
        { 11, "Quick setup...", "" },
    };
    // The loop indexes rows by the position in items, so the sizes must match before it starts.
    // The separator counts as an item: eight rows in all.
    ASSERT_EQ (items.size(), std::size (rows));
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (rows[i].text == nullptr)
        {
            EXPECT_TRUE (items[i].isSeparator);
            continue;
        }
        EXPECT_EQ (items[i].itemID, rows[i].id);
        EXPECT_EQ (items[i].text, rows[i].text);
        EXPECT_EQ (items[i].shortcutKeyDescription, rows[i].keys);
        EXPECT_TRUE (items[i].isEnabled);
        EXPECT_FALSE (items[i].isTicked);
    }
}

TEST (TopMenus, CloseSessionOnlyFromTheMixerAndUnlocked)
{
    // All four combinations are listed. Closing is enabled only when neither flag is set; either
    // one alone is enough to disable it.
    struct Case { bool welcome, locked, enabled; };
    for (const auto c : { Case { false, false, true }, Case { true, false, false }, Case { false, true, false }, Case { true, true, false } })
    {
        State s;
        s.welcomeShown = c.welcome;
        s.locked = c.locked;
        EXPECT_EQ (find (itemsOf (cmd::Menu::session, s), cmd::closeSession)->isEnabled, c.enabled) << c.welcome << c.locked;
    }
}

TEST (TopMenus, HelpMenuTicksFollowThePanelAndTheCards)
{
    // The two flags get opposite values in both rounds, so an item that followed the other item's
    // flag would show the wrong tick.
    for (const bool on : { false, true })
    {
        State s;
        s.learnOpen = on;
        s.helpCardsOn = ! on;
        const auto items = itemsOf (cmd::Menu::help, s);
        // The checks below go by position, separator included, so a wrong count has to end the
        // test here.
        ASSERT_EQ (items.size(), 6u);
        EXPECT_EQ (items[0].text, "Learn Pondera (and what's new)");
        EXPECT_EQ (items[0].isTicked, on);
        EXPECT_EQ (items[1].text, "Find a command...");
        EXPECT_EQ (items[1].shortcutKeyDescription, "Ctrl+K");
        EXPECT_EQ (items[2].text, "Help cards when you point at a control");
        EXPECT_EQ (items[2].isTicked, ! on);
        EXPECT_TRUE (items[3].isSeparator);
        EXPECT_EQ (items[4].itemID, cmd::privacy);
        EXPECT_EQ (items[5].text, "About Pondera");
    }
}

TEST (TopMenus, DeskItemsFollowTheDeviceBehindTheInterface)
{
    // One row describes a device and the two items that depend on it. The key has the form
    // type|name: for "ALSA|Scarlett 18i20" the mark item shows the part after the bar, while the
    // guide item takes its name from deskName. A key without a bar still counts as a device, so
    // both items are enabled, but the wording falls back to "this interface".
    struct Case
    {
        const char* what;
        const char* key;
        const char* deskName;
        // A recognised desk shows a ticked mark item that is disabled, since the user can't unmark
        // it. A desk marked by hand shows the tick but stays enabled.
        bool recognised, marked;
        const char* guideText;
        bool guideEnabled;
        const char* markText;
        bool markTicked, markEnabled;
    };
    const Case cases[] = {
        { "no device", "", "", false, false, "Desk setup steps...", false, "Treat this interface as a desk", false, false },
        { "plain interface", "ALSA|Scarlett 18i20", "", false, false, "Desk setup steps...", true,
          "Treat Scarlett 18i20 as a desk", false, true },
        { "marked by the user", "ALSA|Scarlett 18i20", "Scarlett 18i20", false, true, "Desk setup steps for the Scarlett 18i20...", true,
          "Treat Scarlett 18i20 as a desk", true, true },
        { "recognised desk", "ALSA|X-USB", "Behringer X32", true, false, "Desk setup steps for the Behringer X32...", true,
          "X-USB is recognised as a desk", true, false },
        { "key without a name", "ALSA", "", false, false, "Desk setup steps...", true, "Treat this interface as a desk", false, true },
    };
    for (const auto& c : cases)
    {
        State s;
        s.deviceKey = c.key;
        s.knownDeskName = c.deskName;
        s.deviceIsDesk = c.recognised;
        s.markedAsDesk = c.marked;
        // Kept in a named vector because guide and mark point into it for the rest of the round.
        const auto items = itemsOf (cmd::Menu::setup, s);
        const auto* guide = find (items, cmd::deskGuide);
        const auto* mark = find (items, cmd::manualDesk);
        ASSERT_NE (guide, nullptr);
        ASSERT_NE (mark, nullptr);
        EXPECT_EQ (guide->text, c.guideText) << c.what;
        EXPECT_EQ (guide->isEnabled, c.guideEnabled) << c.what;
        EXPECT_EQ (mark->text, c.markText) << c.what;
        EXPECT_EQ (mark->isTicked, c.markTicked) << c.what;
        EXPECT_EQ (mark->isEnabled, c.markEnabled) << c.what;
    }
}

TEST (TopMenus, NetworkDeskItemsNameTheFamilyAndTheQuickSwitchWaitsForASetUpDesk)
{
    // With no network desk set up, the two quick-switch items are absent, not just disabled, while
    // the channel-names item is there and speaks of WING by default.
    State s;
    EXPECT_EQ (find (itemsOf (cmd::Menu::setup, s), cmd::deskOnly), nullptr);
    EXPECT_EQ (find (itemsOf (cmd::Menu::setup, s), cmd::deskThrough), nullptr);
    EXPECT_EQ (find (itemsOf (cmd::Menu::setup, s), cmd::deskNames)->text, "WING: get channel names (routing stays as it is)...");

    // The quick-switch items carry the name of the desk, the other three that of its family. The
    // family "X32" is shown as "X32 / M32", so the text differs from the stored value.
    s.networkDeskSetUp = true;
    s.lastDeskName = "FOH WING";
    s.family = "X32";
    const auto items = itemsOf (cmd::Menu::setup, s);
    EXPECT_EQ (find (items, cmd::deskOnly)->text, "FOH WING: desk only (bypass Pondera)");
    EXPECT_EQ (find (items, cmd::deskThrough)->text, "FOH WING: back through Pondera");
    EXPECT_EQ (find (items, cmd::deskNames)->text, "X32 / M32: get channel names (routing stays as it is)...");
    EXPECT_EQ (find (items, cmd::deskMirror)->text, utf8 ("X32 / M32 \xe2\x86\x92 Pondera: match the strips to the desk..."));
    EXPECT_EQ (find (items, cmd::deskPush)->text, utf8 ("Pondera \xe2\x86\x92 X32 / M32: send the strips' routing to the desk..."));

    s.family = "WING card";   // the card is still a WING to the user
    EXPECT_EQ (find (itemsOf (cmd::Menu::setup, s), cmd::deskPush)->text, utf8 ("Pondera \xe2\x86\x92 WING: send the strips' routing to the desk..."));
}

TEST (TopMenus, RoutingEngineAndSkinItemsFollowTheirState)
{
    // The flags under test are set explicitly, so changed defaults in State don't alter the
    // outcome.
    State s;
    s.autoRoute = false;
    s.autoSwitchToDesk = true;
    s.deviceOpen = false;
    s.routingRemembered = false;
    s.sandbox = false;
    s.latencyCompensation = true;
    s.faultedPlugins = 0;
    s.skin = halvoui::SkinKind::slate;
    s.welcomeAtStart = false;
    auto items = itemsOf (cmd::Menu::setup, s);
    EXPECT_FALSE (find (items, cmd::autoRoute)->isTicked);
    EXPECT_TRUE (find (items, cmd::autoSwitchToDesk)->isTicked);
    EXPECT_FALSE (find (items, cmd::routeAsInserts)->isEnabled);
    EXPECT_FALSE (find (items, cmd::routeAsMixer)->isEnabled);
    EXPECT_FALSE (find (items, cmd::forgetRouting)->isEnabled);
    EXPECT_FALSE (find (items, cmd::sandbox)->isTicked);
    EXPECT_TRUE (find (items, cmd::latencyCompensation)->isTicked);
    EXPECT_FALSE (find (items, cmd::resetFaults)->isEnabled);
    EXPECT_FALSE (find (items, cmd::welcomeAtStart)->isTicked);
    // Skin items sit at skinFirst plus the skin's index. Slate has index 3, so it must be the only
    // tick among the five.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (find (items, cmd::skinFirst + k)->isTicked, k == 3) << k;
    EXPECT_EQ (find (items, 903)->text, "Slate");

    // A filled menu is a snapshot of the state, so items has to be built again after these
    // changes. The assignment also invalidates pointers that find gave out earlier.
    s.deviceOpen = true;
    s.routingRemembered = true;
    s.faultedPlugins = 2;
    items = itemsOf (cmd::Menu::setup, s);
    EXPECT_TRUE (find (items, cmd::routeAsInserts)->isEnabled);
    EXPECT_TRUE (find (items, cmd::forgetRouting)->isEnabled);
    EXPECT_TRUE (find (items, cmd::resetFaults)->isEnabled);
}

TEST (TopMenus, DipItemsTickTheRoundedValue)
{
    // An item's id is a base plus its decibels: 600 for the lead, 630 for the voices. A lead of
    // 5.4 rounds to 5 and ticks 605; 7.5 rounds to 8 and ticks 608; voices at 0.4 round to 0 and
    // tick 630. The value -1 matches no id, so nothing in that range may be ticked, which is also
    // what a NaN must give.
    struct Case { float lead, voices; int leadTicked, voicesTicked; };
    const Case cases[] = {
        { 5.4f, 3.0f, 605, 633 },
        { 6.0f, 0.0f, -1, 630 },    // no item for 6 dB
        { 4.5f, 2.5f, -1, 632 },    // halves go to the even neighbour: 4 and 2
        { 7.5f, 0.4f, 608, 630 },
        { 12.49f, 5.5f, 612, -1 },  // 6: no item
        { std::nanf (""), 3.0f, -1, 633 },
    };
    for (const auto& c : cases)
    {
        State s;
        s.leadDipDb = c.lead;
        s.voicesDipDb = c.voices;
        for (const auto& item : itemsOf (cmd::Menu::tools, s))
        {
            // The two id ranges are checked separately, because the lead and the voices each have
            // a tick of their own.
            if (item.itemID >= 600 && item.itemID <= 619)
            {
                EXPECT_EQ (item.isTicked, item.itemID == c.leadTicked) << c.lead << " item " << item.itemID;
            }
            if (item.itemID >= 630 && item.itemID <= 649)
            {
                EXPECT_EQ (item.isTicked, item.itemID == c.voicesTicked) << c.voices << " item " << item.itemID;
            }
        }
    }
}

TEST (TopMenus, ToolsMenuTextsAndTicks)
{
    // Mode 2 belongs to item 660 + 2, and the loop below expects no tick on the other two modes.
    State s;
    s.focusOn = false;
    s.crowdMode = 2;
    s.remoteOn = false;
    auto items = itemsOf (cmd::Menu::tools, s);
    EXPECT_EQ (find (items, cmd::remote)->text, "Phone & tablet remote...");
    EXPECT_FALSE (find (items, cmd::focusOn)->isTicked);
    // The voices' item for 0 dB has words in place of a number.
    EXPECT_EQ (find (items, 630)->text, "Not at all");
    EXPECT_EQ (find (items, 612)->text, "12 dB");
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ (find (items, 660 + m)->isTicked, m == 2);
    EXPECT_EQ (find (items, 660)->text, "Follow the pastor: dip while he speaks");

    s.remoteOn = true;
    s.focusOn = true;
    items = itemsOf (cmd::Menu::tools, s);
    EXPECT_EQ (find (items, cmd::remote)->text, "Phone & tablet remote (on)...");
    EXPECT_TRUE (find (items, cmd::focusOn)->isTicked);
}

TEST (TopMenus, TheFinderListsEveryCommandWithItsPathButNoHints)
{
    State s;
    const auto commands = commandsOf (s);
    // Finds the first command whose name matches exactly and returns a pointer into commands,
    // which stays unchanged for the whole test.
    const auto named = [&] (const juce::String& name) -> const halvo::CommandFinder::Command*
    {
        for (const auto& c : commands)
            if (c.name == name)
                return &c;
        return nullptr;
    };

    // The menu's own text ends in three dots, but the finder lists the name with a single ellipsis
    // character, so a search for the menu text would find nothing.
    const auto* open = named (utf8 ("Open session\xe2\x80\xa6"));
    ASSERT_NE (open, nullptr);
    EXPECT_EQ (open->path, "Session");
    EXPECT_EQ (open->shortcut, "Ctrl+O");
    EXPECT_EQ (open->id, cmd::openSession);

    // The default state has no faulted plug-in, so this command is disabled, yet the finder still
    // lists it and passes the flag on.
    const auto* reset = named ("Turn auto-bypassed plugins back on");
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (reset->path, utf8 ("Setup \xe2\x80\xba Engine"));
    EXPECT_FALSE (reset->enabled);

    // The name alone doesn't tell which dip this is, so the path is checked through both sub-menu
    // levels. The tick shows that the default lead dip rounds to 5.
    const auto* lead = named ("5 dB");
    ASSERT_NE (lead, nullptr);
    EXPECT_EQ (lead->path, utf8 ("Tools \xe2\x80\xba Vocal focus \xe2\x80\xba Everything dips under the lead by"));
    EXPECT_TRUE (lead->ticked);

    // These two are hint rows: visible in the menus, but nothing a user could run from the finder.
    EXPECT_EQ (named ("Each channel's role: its focus button on the strip"), nullptr);
    EXPECT_EQ (named ("Make a channel a crowd mic: its focus button on the strip"), nullptr);
    for (const auto& c : commands)
        EXPECT_GT (c.id, 0) << c.name;

    // Base order: the four menus in order, each item once.
    EXPECT_EQ (commands.front().id, cmd::newSession);
    EXPECT_EQ (commands.back().id, cmd::about);
}
