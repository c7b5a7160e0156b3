#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two menus of an insert slot view, built from plain state so that a
    test reads them as data: the menu of one plug-in's slot, and the overflow
    menu of a strip that shows fewer slots than its chain holds. */
namespace cindral::slotmenu
{
/** Item ids of the slot menu; fixed, since results are handled by id. */
enum Item : int
{
    openEditor = 1,
    bypass = 2,
    turnBackOn = 3,
    tryLoading = 4,
    replace = 5,
    moveUp = 6,
    moveDown = 7,
    remove = 8,
    restart = 9,
    copyToOthers = 10,
    sidechain = 11,
};

/** Where "Copy to the other selected ..." copies to, when anywhere. */
enum class CopyTo { nowhere, channels, buses };

/** What the slot menu shows of one slot. */
struct SlotState
{
    juce::String name;
    bool offline = false;        ///< no plug-in instance
    bool workerDown = false;     ///< its sandbox crashed or stopped answering
    bool bypassed = false;
    bool autoBypassed = false;   ///< faulted by the engine: CPU, bad output, layout
    bool hasSidechain = false;
    bool keyed = false;          ///< at least one sidechain key
    int index = 0;
    int count = 1;               ///< slots in the chain
    CopyTo copyTo = CopyTo::nowhere;
};

juce::PopupMenu slotMenu (const SlotState& state);

/** The overflow menu's add item, and the line that says the chain is full. */
inline constexpr int addItem = 1000;
inline constexpr int fullItem = 1001;

/** One hidden slot of the overflow menu. */
struct HiddenSlot
{
    juce::String name;
    bool bypassed = false;
};

/** Items id = slot index + 1 for the slots from `firstSlot` on. */
juce::PopupMenu moreMenu (const juce::String& chainName, int firstSlot, const juce::Array<HiddenSlot>& hidden,
                          int slotCount);
} // namespace cindral::slotmenu
