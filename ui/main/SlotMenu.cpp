/*
 * Builds two popup menus from plain state and returns them without showing them, so a choice
 * reaches the caller as an item id. The slot menu takes its first entry from the slot's condition,
 * adds what needs a running plug-in, then what acts on the slot's place in the chain. The overflow
 * menu numbers its entries by slot position.
 */
#include "ui/main/SlotMenu.h"

#include "engine/InsertChain.h"

namespace cindral::slotmenu
{
juce::PopupMenu slotMenu (const SlotState& s)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (s.name);

    const bool running = ! s.offline && ! s.workerDown;
    // Offline is tested first: a slot with both flags set offers loading, not a restart.
    if (s.offline)
        menu.addItem (tryLoading, "Try loading it now");
    else if (s.workerDown)
        menu.addItem (restart, "Restart plugin");
    else
        menu.addItem (openEditor, "Open editor");

    if (running)
    {
        menu.addItem (bypass, "Bypass", true, s.bypassed);
        if (s.autoBypassed)
            menu.addItem (turnBackOn, "Turn back on (was auto-bypassed)");
        if (s.hasSidechain)
            menu.addItem (sidechain, juce::String::fromUTF8 ("Sidechain\xe2\x80\xa6"), true, s.keyed);
    }

    menu.addSeparator();
    menu.addItem (replace, "Replace...");
    menu.addItem (moveUp, "Move up", s.index > 0);
    menu.addItem (moveDown, "Move down", s.index < s.count - 1);
    if (s.copyTo == CopyTo::channels)
        menu.addItem (copyToOthers, "Copy to the other selected channels");
    else if (s.copyTo == CopyTo::buses)
        menu.addItem (copyToOthers, "Copy to the other selected buses");
    menu.addSeparator();
    menu.addItem (remove, "Remove");
    return menu;
}

juce::PopupMenu moreMenu (const juce::String& chainName, int firstSlot, const juce::Array<HiddenSlot>& hidden,
                          int slotCount)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("More plug-ins on " + chainName);
    for (int i = 0; i < hidden.size(); ++i)
    {
        const int index = firstSlot + i;
        // Ids start at 1 because a PopupMenu result of 0 means nothing was chosen. With firstSlot
        // 3, the first hidden slot gets id 4 and reads "4.".
        menu.addItem (index + 1, juce::String (index + 1) + ". " + hidden[i].name + (hidden[i].bypassed ? " (off)" : ""));
    }
    menu.addSeparator();
    const bool full = slotCount >= InsertChain::maxSlots;
    menu.addItem (addItem, "Add a plug-in...", ! full);
    if (full)
        menu.addItem (fullItem, "This chain is full (" + juce::String (InsertChain::maxSlots) + " plug-ins)", false);
    return menu;
}
} // namespace cindral::slotmenu
