// The keyboard shortcuts of the main window, decided without a window.

#include "ui/main/KeyBindings.h"

#include <gtest/gtest.h>

namespace
{
using cindral::keys::Action;

// Modifier flags as JUCE defines them, joined with | in the table. The left mouse button is a flag
// in the same set, so a key pressed during a drag arrives with it; F1 with that flag must still
// count as plain F1.
constexpr int none = 0;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int cmdKey = juce::ModifierKeys::commandModifier;
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int mouse = juce::ModifierKeys::leftButtonModifier;

// The text character is 0, so the outcome can rest only on the key code and the modifiers.
juce::KeyPress key (int code, int mods) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }
} // namespace

TEST (KeyBindings, TheTableInItsOrder)
{
    struct Case { int code, mods; bool locked, welcome; Action expected; const char* what; };
    // Rows come in near pairs that differ in one thing: letter case, one extra modifier, the lock
    // or the welcome page. Ctrl+S, for example, gives save, but none when locked, on the welcome
    // page or with Alt added. Ctrl+W and Ctrl+Q come through even when locked, because the window
    // decides about those. When a shortcut is added, its refused neighbours belong here too.
    const Case cases[] = {
        { juce::KeyPress::F1Key, none, false, false, Action::functionKey, "F1" },
        { juce::KeyPress::F8Key, none, true, false, Action::functionKey, "F8 locked" },
        { juce::KeyPress::F1Key, shift, false, false, Action::none, "Shift+F1 fires no user key" },
        { juce::KeyPress::F9Key, none, false, false, Action::none, "F9 is no user key's" },
        { juce::KeyPress::F1Key, mouse, false, false, Action::functionKey, "a held mouse button is no modifier" },
        { juce::KeyPress::leftKey, none, false, false, Action::selectLeft, "Left" },
        { juce::KeyPress::rightKey, shift, false, false, Action::selectRightExtend, "Shift+Right" },
        { juce::KeyPress::leftKey, cmdKey | alt | shift, true, true, Action::selectLeftExtend, "arrows take any modifier" },
        { 'k', cmdKey, false, false, Action::find, "Ctrl+K" },
        { 'K', cmdKey, true, false, Action::find, "Ctrl+K, upper case, locked" },
        { 'k', cmdKey | shift, false, false, Action::none, "Ctrl+Shift+K" },
        { 's', cmdKey | shift, false, false, Action::saveAs, "Ctrl+Shift+S" },
        { 'S', cmdKey | shift, false, false, Action::saveAs, "Ctrl+Shift+S as an upper-case letter" },
        { 's', cmdKey, false, false, Action::save, "Ctrl+S" },
        { 's', cmdKey, false, true, Action::none, "Ctrl+S on the welcome page" },
        { 's', cmdKey | shift, false, true, Action::none, "Ctrl+Shift+S on the welcome page" },
        { 's', cmdKey, true, false, Action::none, "Ctrl+S locked" },
        { 's', cmdKey | alt, false, false, Action::none, "Ctrl+Alt+S" },
        { 'n', cmdKey, false, true, Action::newSession, "Ctrl+N on the welcome page" },
        { 'n', cmdKey, true, false, Action::none, "Ctrl+N locked" },
        { 'o', cmdKey, false, true, Action::openSession, "Ctrl+O on the welcome page" },
        { 'o', cmdKey, true, false, Action::none, "Ctrl+O locked" },
        { 'w', cmdKey, true, true, Action::closeSession, "Ctrl+W is tried, and refused by the window" },
        { 'a', cmdKey, true, false, Action::selectAll, "Ctrl+A locked" },
        { 'a', none, false, false, Action::none, "a" },
        { 'q', cmdKey, false, false, Action::quit, "Ctrl+Q" },
        { 'Q', cmdKey, true, true, Action::quit, "Ctrl+Q is tried locked, and the window asks for the PIN" },
        { 'q', cmdKey | shift, false, false, Action::none, "Ctrl+Shift+Q" },
        { 'q', none, false, false, Action::none, "q" },
        { juce::KeyPress::pageDownKey, none, false, false, Action::sceneGo, "Page Down" },
        { juce::KeyPress::pageDownKey, shift, true, false, Action::sceneGo, "Shift+Page Down, locked" },
        { juce::KeyPress::pageUpKey, cmdKey, false, false, Action::sceneBack, "Ctrl+Page Up" },
        { juce::KeyPress::spaceKey, none, true, false, Action::sceneGo, "Space" },
        { juce::KeyPress::spaceKey, shift, false, false, Action::none, "Shift+Space" },
        { juce::KeyPress::returnKey, none, false, false, Action::none, "Return" },
    };
    // Both sides are cast to int so that a failure prints numbers, and c.what names the row.
    for (const auto& c : cases)
        EXPECT_EQ ((int) cindral::keys::actionFor (key (c.code, c.mods), { c.locked, c.welcome }), (int) c.expected) << c.what;
}

TEST (KeyBindings, FunctionKeyNumbers)
{
    EXPECT_EQ (cindral::keys::functionKey (key (juce::KeyPress::F1Key, none)), 1);
    // The number ignores modifiers: Shift+F8 still gives 8, while actionFor gives none for
    // Shift+F1. So functionKey alone does not say whether a user key may fire; that takes
    // actionFor as well. Numbers start at 1, which leaves 0 to mean no user key, as for F9 and the
    // digit 1.
    EXPECT_EQ (cindral::keys::functionKey (key (juce::KeyPress::F8Key, shift)), 8);
    EXPECT_EQ (cindral::keys::functionKey (key (juce::KeyPress::F9Key, none)), 0);
    EXPECT_EQ (cindral::keys::functionKey (key ('1', none)), 0);
}
