/*
 * Checks the command finder from the walk through the menus to the painted pixels. Menus are
 * flattened into commands, a query filters and sorts them, and the size and the number of results
 * give the layout; these static steps are compared with tables. The live tests put a finder over a
 * parent and record its callbacks in one string, so their order counts too. Typed text, Return and
 * Escape arrive as posted messages, which must run before a result is read.
 */
#include "halvoui/CommandFinder.h"

#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using halvo::CommandFinder;
using Command = CommandFinder::Command;

const juce::String arrow = juce::String::fromUTF8 (" \xe2\x80\xba ");

using ui_test::eventAt;

juce::PopupMenu::Item item (const juce::String& text, int id, bool enabled = true, bool ticked = false, const juce::String& shortcut = {})
{
    juce::PopupMenu::Item i (text);
    i.itemID = id;
    i.isEnabled = enabled;
    i.isTicked = ticked;
    i.shortcutKeyDescription = shortcut;
    return i;
}

// The walk is depth first, so Skin's items and those of Advanced come out where Skin stands,
// before Open. The separator, the section header, the empty text and the ids 0 and -1 leave no
// command. A path holds the names of the menus above the command, joined by the arrow.
TEST (CommandFinder, CollectFlattensNestedMenus)
{
    juce::PopupMenu advanced;
    advanced.addItem (item ("Reset everything...", 950));

    juce::PopupMenu skins;
    skins.addItem (item ("Dark", 900, true, true));
    skins.addItem (item ("Bright", 901, false));
    skins.addSubMenu ("Advanced", advanced);

    juce::PopupMenu setup;
    setup.addItem (item ("Find a command", 39, true, false, CommandFinder::describeKey (CommandFinder::shortcutKey())));
    setup.addSeparator();
    setup.addSectionHeader ("Look");
    setup.addSubMenu ("Skin", skins);
    setup.addItem (item ("Open.", 7));
    setup.addItem (item ("", 8));
    setup.addItem (item ("No id", 0));
    setup.addItem (item ("Minus one", -1));

    // One entry is already there, because collect must append and leave earlier commands alone.
    std::vector<Command> out { Command { "Already there", "Session", {}, 1, true, false } };
    CommandFinder::collect (setup, "Setup", out);

    struct Expected { const char* name; juce::String path; int id; bool enabled, ticked; const char* shortcut; };
    // Three dots at the end of a menu text become the single character U+2026, while the lone dot
    // of "Open." is dropped.
    const Expected expected[] {
        { "Already there", "Session", 1, true, false, "" },
        { "Find a command", "Setup", 39, true, false, "Ctrl+K" },
        { "Dark", "Setup" + arrow + "Skin", 900, true, true, "" },
        { "Bright", "Setup" + arrow + "Skin", 901, false, false, "" },
        { "Reset everything\xe2\x80\xa6", "Setup" + arrow + "Skin" + arrow + "Advanced", 950, true, false, "" },
        { "Open", "Setup", 7, true, false, "" },
    };

    ASSERT_EQ (out.size(), std::size (expected));
    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ (out[i].name, juce::String::fromUTF8 (expected[i].name)) << i;
        EXPECT_EQ (out[i].path, expected[i].path) << i;
        EXPECT_EQ (out[i].id, expected[i].id) << i;
        EXPECT_EQ (out[i].enabled, expected[i].enabled) << i;
        EXPECT_EQ (out[i].ticked, expected[i].ticked) << i;
        EXPECT_EQ (out[i].shortcut, expected[i].shortcut) << i;
    }
}

TEST (CommandFinder, ShortcutIsTheCommandModifierWithK)
{
    const auto key = CommandFinder::shortcutKey();
    EXPECT_TRUE (key.getModifiers().isCommandDown());
    EXPECT_TRUE (key.isKeyCode ('k') || key.isKeyCode ('K'));
    EXPECT_EQ (CommandFinder::describeKey (key), "Ctrl+K");
    EXPECT_EQ (CommandFinder::describeKey (juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)),
               "Ctrl+Shift+S");
}

// The vector's order stands for menu order, and each id is the position plus 10. The match,
// typing, arrow and click tests rely on this order and on the enabled flags.
std::vector<Command> skinCommands()
{
    const auto skinPath = "Setup" + arrow + "Skin";
    return {
        { "Skin", "Setup", {}, 10, true, false },            // 0: starts with the word
        { "Reset skin", "Setup", {}, 11, true, false },      // 1: the word elsewhere in the name
        { "Dark", skinPath, {}, 12, true, false },           // 2: only through the path
        { "Skinny mode", "Tools", {}, 13, false, false },    // 3: disabled, starts with it
        { "Apply skins", "Tools", {}, 14, true, false },     // 4: inside a longer word
        { "Bright", skinPath, {}, 15, false, false },        // 5: disabled, through the path
        { "Save", "Session", {}, 16, true, false },          // 6: no match
        { "Reskinned", "Tools", {}, 17, false, false },      // 7: disabled, inside the name
    };
}

// For "skin" the enabled matches come first: 10 starts with it, 11 has it as a later word, 14
// inside a longer word and 12 only in the path. The disabled ones follow by the same tiers: 13,
// 17, 15. So a disabled command that starts with the query still stands below an enabled one
// matched by path.
TEST (CommandFinder, MatchOrderingTable)
{
    const auto commands = skinCommands();
    const auto ids = [&] (const juce::String& query, int limit = 9) {
        juce::String s;
        for (const auto& c : CommandFinder::match (commands, query, limit))
            s << c.id << " ";
        return s.trim();
    };

    struct Case { const char* query; const char* ids; const char* why; };
    // Each word of the query must occur in the name or the path, in any order. A typed query lists
    // disabled commands too, but an empty one leaves them out.
    const Case cases[] {
        { "skin", "10 11 14 12 13 17 15", "enabled by tier, then disabled by tier; menu order within" },
        { "  SKIN ", "10 11 14 12 13 17 15", "trimmed and any case" },
        { "bright setup", "15", "a name word and a path word" },
        { "setup bright", "15", "in any order" },
        { "skin save", "", "both words must occur" },
        { "", "10 11 12 14 16", "empty: the enabled commands in menu order" },
        { "dark skin", "12", "spread over name and path" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ids (c.query), juce::String (c.ids)) << c.why;

    EXPECT_EQ (ids ("skin", 2), "10 11") << "the limit";

    std::vector<Command> many;
    for (int i = 0; i < 20; ++i)
        many.push_back ({ "Item " + juce::String (i), "Tools", {}, 100 + i, true, false });
    EXPECT_EQ (CommandFinder::match (many, "item", CommandFinder::maxShown).size(), 9u);
    EXPECT_EQ (CommandFinder::match (many, "", CommandFinder::maxShown).size(), 9u) << "nine at most";
}

// Rows are 40 high and the box adds 114 to its list, so three results give 3 * 40 + 114 = 234.
// With no results one row is still kept, hence 154. The box is at most 640 wide and leaves 20 on
// each side of the 300-pixel window. The list starts 8 in and 68 down from the box's corner.
TEST (CommandFinder, LayoutTable)
{
    using R = juce::Rectangle<int>;
    struct Case { int w, h, count; R box, editor, list; };
    const Case cases[] {
        { 800, 600, 3, { 80, 85, 640, 234 }, { 128, 95, 576, 40 }, { 88, 153, 624, 120 } },
        { 300, 100, 0, { 20, 20, 260, 154 }, { 68, 30, 196, 40 }, { 28, 88, 244, 40 } },
        { 2000, 1400, 9, { 680, 120, 640, 474 }, { 728, 130, 576, 40 }, { 688, 188, 624, 360 } },
    };
    for (const auto& c : cases)
    {
        const auto layout = CommandFinder::layoutFor (c.w, c.h, c.count);
        EXPECT_EQ (layout.box, c.box) << c.w;
        EXPECT_EQ (layout.editor, c.editor) << c.w;
        EXPECT_EQ (layout.list, c.list) << c.w;
    }

    using Rg = juce::Range<int>;
    // The tick takes 16 on the left and the shortcut 56 on the right; the path ends 8 before the
    // shortcut and the name 10 before the path. A path of 80 gets 84, but half the space is the
    // limit: with a room of 200 that is (136 - 16) / 2 = 60. In a room of 30 the shortcut gets the
    // 14 left over.
    struct Row { int x, room, path; Rg tick, shortcut, pathColumn, name; const char* why; };
    const Row rows[] {
        { 100, 600, 80, { 100, 116 }, { 644, 700 }, { 552, 636 }, { 116, 542 }, "room for everything" },
        { 0, 200, 500, { 0, 16 }, { 144, 200 }, { 76, 136 }, { 16, 66 }, "a long path takes half the rest" },
        { 0, 30, 80, { 0, 16 }, { 16, 30 }, { 16, 16 }, { 16, 16 }, "too narrow: later columns get nothing" },
    };
    for (const auto& r : rows)
    {
        const auto columns = CommandFinder::columnsFor (r.x, r.room, r.path);
        EXPECT_EQ (columns.tick, r.tick) << r.why;
        EXPECT_EQ (columns.shortcut, r.shortcut) << r.why;
        EXPECT_EQ (columns.path, r.pathColumn) << r.why;
        EXPECT_EQ (columns.name, r.name) << r.why;
    }
}

/** A finder over a window-sized parent, with its callbacks counted. */
struct Finder
{
    // The callbacks capture this, so a Finder has to stay at the address where it was made.
    Finder()
    {
        finder = std::make_unique<CommandFinder> (skinCommands(), CommandFinder::Look {});
        parent.setSize (800, 600);
        parent.addAndMakeVisible (*finder);
        finder->setBounds (parent.getLocalBounds());
        finder->onRun = [this] (int id) { order << "run " << id << ";"; };
        finder->onClose = [this] { order << "close;"; };
    }

    void type (const juce::String& text)
    {
        finder->getEditor().setText (text, true);  // the change reaches the finder as a posted message
        testing_support::settleMessages (30);
    }

    void press (int keyCode)
    {
        finder->getEditor().keyPressed (juce::KeyPress (keyCode));  // Return and Escape are posted too
        testing_support::settleMessages (30);
    }

    // Reads the list area as it is now, so call it after typing. Row 2 lies 2 * 40 + 20 = 100
    // below the list's top.
    juce::Point<int> rowCentre (int row) const
    {
        const auto list = finder->getListArea();
        return { list.getCentreX(), list.getY() + row * CommandFinder::rowHeight + CommandFinder::rowHeight / 2 };
    }

    juce::Component parent;
    std::unique_ptr<CommandFinder> finder;
    juce::String order;
};

// Return acts on the highlighted row. When only the disabled Bright is listed, its row is
// highlighted but Return neither runs it nor closes the finder. With "skin" the highlight is on id
// 10, and running that also closes the finder.
TEST (CommandFinder, TypingListsAndHighlightsTheFirstEnabled)
{
    Finder f;
    EXPECT_EQ (f.finder->getShown().size(), 5u) << "empty field: the enabled commands";
    EXPECT_EQ (f.finder->getEditor().getTextToShowWhenEmpty(), "Type what you want: x32, crowd, save, skin, remote...");

    f.type ("bright setup");
    ASSERT_EQ (f.finder->getShown().size(), 1u);
    EXPECT_EQ (f.finder->getHighlighted(), 0) << "only disabled ones: the first row";
    f.press (juce::KeyPress::returnKey);
    EXPECT_EQ (f.order, "") << "a disabled command does nothing";
    EXPECT_TRUE (f.finder->isVisible());

    f.type ("skin");
    ASSERT_EQ (f.finder->getShown().size(), 7u);
    EXPECT_EQ (f.finder->getBox().getHeight(), 7 * CommandFinder::rowHeight + 114);
    f.press (juce::KeyPress::returnKey);
    EXPECT_EQ (f.order, "run 10;close;") << "hidden first, then run, then closed";
    EXPECT_FALSE (f.finder->isVisible());
}

TEST (CommandFinder, ArrowsWrapAround)
{
    Finder f;
    f.type ("skin");
    const int count = (int) f.finder->getShown().size();
    // Called through KeyListener, where true means the key is used up and false lets it go on to
    // the text field.
    auto& listener = static_cast<juce::KeyListener&> (*f.finder);
    auto* editor = &f.finder->getEditor();

    EXPECT_TRUE (listener.keyPressed (juce::KeyPress (juce::KeyPress::upKey), editor));
    // The last row is id 15, which is disabled: the arrows visit rows that Return would not run.
    EXPECT_EQ (f.finder->getHighlighted(), count - 1) << "up on the first row goes to the last";
    EXPECT_TRUE (listener.keyPressed (juce::KeyPress (juce::KeyPress::downKey), editor));
    EXPECT_EQ (f.finder->getHighlighted(), 0) << "down on the last goes to the first";
    EXPECT_FALSE (listener.keyPressed (juce::KeyPress ('a'), editor)) << "other keys go to the field";

    // With no rows there is nothing to wrap around, so the arrow key is not taken.
    f.type ("zzz");
    EXPECT_TRUE (f.finder->getShown().empty());
    EXPECT_FALSE (listener.keyPressed (juce::KeyPress (juce::KeyPress::downKey), editor)) << "nothing listed: no key taken";
}

TEST (CommandFinder, EscapeAndOutsideClicksCloseWithoutRunning)
{
    {
        Finder f;
        f.press (juce::KeyPress::escapeKey);
        EXPECT_EQ (f.order, "close;");
        EXPECT_FALSE (f.finder->isVisible());
    }
    {
        Finder f;
        f.finder->mouseUp (eventAt (*f.finder, { 5, 5 }));
        EXPECT_EQ (f.order, "close;") << "a release outside the box";
    }
    {
        Finder f;
        f.finder->mouseUp (eventAt (*f.finder, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ (f.order, "close;") << "a popup click outside closes too";
    }
    {
        Finder f;
        const auto box = f.finder->getBox();
        // 30 down is still above the list, which starts 68 below the top of the box.
        f.finder->mouseUp (eventAt (*f.finder, { box.getX() + 10, box.getY() + 30 }));
        EXPECT_EQ (f.order, "") << "inside the box but not on a row: nothing";
        EXPECT_TRUE (f.finder->isVisible());
    }
}

// Hover and release use different rows, so the release has to go by its own position and not by
// the earlier highlight. The empty field lists 10, 11, 12, 14 and 16, so row 3 runs 14.
TEST (CommandFinder, ClickingARowRunsIt)
{
    Finder f;
    f.finder->mouseMove (eventAt (*f.finder, f.rowCentre (2)));
    EXPECT_EQ (f.finder->getHighlighted(), 2) << "hovering highlights";

    f.finder->mouseUp (eventAt (*f.finder, f.rowCentre (3)));
    EXPECT_EQ (f.order, "run " + juce::String (f.finder->getShown()[3].id) + ";close;");
}

// Either callback may destroy the finder. Once onRun has done so, the onClose member is gone with
// it, so the copy has to be taken before onRun is called and no member may be used after it.
TEST (CommandFinder, CallbackThatDeletesTheFinderIsSafe)
{
    Finder f;
    int closes = 0;
    f.finder->onRun = [&] (int) { f.finder.reset(); };
    f.finder->onClose = [&] { ++closes; };

    f.finder->mouseUp (eventAt (*f.finder, f.rowCentre (0)));
    EXPECT_EQ (f.finder, nullptr);
    EXPECT_EQ (closes, 1) << "the close callback still runs, from its copy";

    Finder g;
    g.finder->onClose = [&] { g.finder.reset(); };
    g.press (juce::KeyPress::escapeKey);
    EXPECT_EQ (g.finder, nullptr);
}

TEST (CommandFinder, PaintsTheHighlightedRowAndTheScrim)
{
    Finder f;
    f.type ("skin");
    auto& listener = static_cast<juce::KeyListener&> (*f.finder);
    // Typing highlights row 0, so one step down leaves a plain row above a highlighted one to
    // compare.
    listener.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &f.finder->getEditor());

    const auto image = f.parent.createComponentSnapshot (f.parent.getLocalBounds(), false);
    const CommandFinder::Look look;

    const auto row1 = f.rowCentre (1), row0 = f.rowCentre (0);
    EXPECT_EQ (image.getPixelAt (f.finder->getListArea().getX() + 4, row1.y), look.highlight);
    EXPECT_EQ (image.getPixelAt (f.finder->getListArea().getX() + 4, row0.y), look.panel);
    // The parent paints nothing, so this pixel holds the scrim colour alone and not a blend with a
    // background.
    EXPECT_EQ (image.getPixelAt (3, 3), look.scrim) << "the window is dimmed";

    ui_test::keepShot (image, "command-finder.png");
}
} // namespace
