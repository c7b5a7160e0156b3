/*
 * Builds the two bus menus, one from the engine's current state and one from a fixed table, and
 * makes up names for new mixes. The code only reads the engine: a menu carries ids, and mixKind
 * turns an add-menu id back into its table row.
 */
#include "ui/main/BusMenu.h"

#include "engine/AudioEngine.h"
#include "ui/BusHears.h"
#include "ui/Widgets.h"

namespace cindral::busmenu
{
namespace
{
    // Row i is offered as id i + 1, because a popup menu reports 0 when it is dismissed. The four
    // rows take ids 1 to 4 and newGroupId is 5, so a fifth row would collide with it.
    const MixKind kinds[] = {
        { "Mono wedge (pre-fader)", "Wedge", false, true },
        { "Stereo in-ear (pre-fader)", "IEM", true, true },
        { "Stereo livestream (post-fader)", "Livestream", true, false },
        { "Stereo effects return (post-fader)", "FX", true, false },
    };
} // namespace

juce::PopupMenu busMenu (AudioEngine& engine, int bus, int speaksFor, int mixTarget,
                         const std::function<void (juce::PopupMenu&)>& addPresets)
{
    juce::PopupMenu menu;
    auto* b = engine.auxBus (bus);
    if (b == nullptr || ! b->active.load())
        return menu;

    const bool isGroup = b->group.load();
    const bool isStereo = b->stereo.load();
    // Only this header speaks for the whole selection; the ticks and descriptions below come from
    // `bus` alone.
    menu.addSectionHeader (speaksFor > 1 ? juce::String (speaksFor) + " buses selected (they move together)" : b->name);
    menu.addItem (showSends, "Show sends on faders", true, mixTarget == bus);
    menu.addItem (input, "Input: " + busHears (engine, *b, hearswords::busMenu) + "...");
    menu.addItem (output, "Output: " + describeOutputs (engine, b->outLeft.load(), b->outRight.load(), isStereo) + "...");
    menu.addItem (rename, "Rename...");
    menu.addItem (group, "Group (feeds Main L/R; channels go into it)", true, isGroup);
    // A group is always stereo: setBusGroup makes it so.
    menu.addItem (stereo, "Stereo", ! isGroup, isStereo);
    menu.addItem (preFader, "Pre-fader sends (monitors)", true, b->preFader.load());
    menu.addItem (selectAll, "Select all buses   (Cmd/Ctrl + A)");

    menu.addSeparator();
    menu.addSectionHeader ("Plugins");
    // Calling an empty std::function throws, so without a callback the header stands alone.
    if (addPresets)
        addPresets (menu);

    menu.addSeparator();
    menu.addItem (remove, "Remove bus");
    return menu;
}

const MixKind* mixKind (int id)
{
    // The range check comes before the lookup: id 1 gives the first row, while 0 and newGroupId
    // give null.
    return id >= 1 && id <= (int) std::size (kinds) ? &kinds[id - 1] : nullptr;
}

juce::PopupMenu addBusMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Add a mix");
    for (int id = 1; id <= (int) std::size (kinds); ++id)
        menu.addItem (id, kinds[id - 1].text);
    menu.addSeparator();
    menu.addSectionHeader ("Add a group (as in Ostrelle)");
    menu.addItem (newGroupId, "Group: channels go into it, it goes into Main L/R...");
    return menu;
}

juce::String nextName (AudioEngine& engine, const juce::String& base)
{
    // Starting at 1 makes the first bus of a kind number 1. With two active names beginning "IEM"
    // the result is "IEM 3"; inactive places are passed over and case matters.
    int n = 1;
    for (int place = 0; place < numAuxBuses; ++place)
        if (auto* bus = engine.auxBus (place); bus != nullptr && bus->active.load() && bus->name.startsWith (base))
            ++n;
    return base + " " + juce::String (n);
}
} // namespace cindral::busmenu
