// The keyboard shortcuts as one table, decided without a window.

#include "ui/main/KeyBindings.h"

namespace cindral::keys
{
namespace
{
    /** The modifier keys that count: Shift, Control, Option (Alt) and Command;
        mouse buttons held down are not modifiers. */
    int modifiersOf (const juce::KeyPress& key)
    {
        // actionFor compares this with ==, so a shortcut with one modifier too many doesn't match.
        return key.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
    }

    /** A letter whatever the case it arrives in. */
    bool isLetter (const juce::KeyPress& key, char letter)
    {
        // `letter` has to be lower case, since only the arriving code is converted.
        const int code = key.getKeyCode();
        if (code == letter)
            return true;
        // Larger codes can belong to keys that are no characters, so they are kept out of the
        // conversion. An "S" arrives as 83, becomes 115 and matches 's'.
        return code >= 0 && code <= 255 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == (juce::juce_wchar) letter;
    }
} // namespace

int functionKey (const juce::KeyPress& key)
{
    // The key codes differ between platforms, so the number comes from the place in this list and
    // not from arithmetic on the code.
    const int codes[] = { juce::KeyPress::F1Key, juce::KeyPress::F2Key, juce::KeyPress::F3Key, juce::KeyPress::F4Key,
                          juce::KeyPress::F5Key, juce::KeyPress::F6Key, juce::KeyPress::F7Key, juce::KeyPress::F8Key };
    for (int f = 0; f < 8; ++f)
        if (key.getKeyCode() == codes[f])
            return f + 1;
    return 0;
}

Action actionFor (const juce::KeyPress& key, Context context)
{
    const int mods = modifiersOf (key);
    const int code = key.getKeyCode();
    // JUCE's command modifier is Command on a Mac and Ctrl elsewhere.
    const int command = juce::ModifierKeys::commandModifier;
    const int shiftCommand = command | juce::ModifierKeys::shiftModifier;
    const bool commandAlone = mods == command;
    // Volunteer mode takes away save, save as, new and open; the other rows don't look at it.
    const bool free = ! context.locked;

    if (functionKey (key) != 0 && mods == 0)
        return Action::functionKey;
    // Only Shift is looked at here, so an arrow with Ctrl or Alt still moves the selection.
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const bool extend = key.getModifiers().isShiftDown();
        if (code == juce::KeyPress::leftKey)
            return extend ? Action::selectLeftExtend : Action::selectLeft;
        return extend ? Action::selectRightExtend : Action::selectRight;
    }
    if (commandAlone && isLetter (key, 'k'))
        return Action::find;
    // The welcome page turns off both ways of saving, but new and open go on working there.
    if (mods == shiftCommand && isLetter (key, 's') && free && ! context.welcomeShown)
        return Action::saveAs;
    if (commandAlone && isLetter (key, 's') && free && ! context.welcomeShown)
        return Action::save;
    if (commandAlone && isLetter (key, 'n') && free)
        return Action::newSession;
    if (commandAlone && isLetter (key, 'o') && free)
        return Action::openSession;
    if (commandAlone && isLetter (key, 'w'))
        return Action::closeSession;
    if (commandAlone && isLetter (key, 'a'))
        return Action::selectAll;
    if (commandAlone && isLetter (key, 'q'))
        return Action::quit;
    // The page keys work with modifiers held too; Space below needs to be pressed alone.
    if (code == juce::KeyPress::pageDownKey)
        return Action::sceneGo;
    if (code == juce::KeyPress::pageUpKey)
        return Action::sceneBack;
    if (code == juce::KeyPress::spaceKey && mods == 0)
        return Action::sceneGo;
    return Action::none;
}
} // namespace cindral::keys
