/*
 * Builds a preset menu whose item ids carry the user's choice, and turns a chosen id back into an
 * action. build and decode share one numbering, so a change to one needs the same change in the
 * other. A decoded preset is a position in the offered list, so that list must stay the same
 * between the two calls.
 */
#include "ui/main/PresetMenu.h"

#include "engine/EngineIds.h"

namespace cindral::presetmenu
{
juce::String wordFor (int chainId)
{
    return chainid::isAuxBus (chainId) || chainid::isMainBus (chainId) ? "bus" : "channel";
}

juce::String titleFor (int chainId)
{
    return wordFor (chainId) == "bus" ? "Bus presets (Brightfold)" : "Channel presets (Brightfold)";
}

juce::String labelFor (const chainpresets::Preset& preset)
{
    return preset.name + "   (" + juce::String (preset.pluginCount) + (preset.pluginCount == 1 ? " plugin)" : " plugins)");
}

juce::PopupMenu build (const std::vector<chainpresets::Preset>& offered, int chainId, bool chainHasPlugins,
                       int baseId, const juce::String& chainName)
{
    const bool bus = wordFor (chainId) == "bus";
    juce::PopupMenu menu;

    auto addPreset = [&] (int i)
    {
        const auto& preset = offered[(size_t) i];
        if (! chainHasPlugins)
        {
            // With no plug-ins in place there is nothing to ask, so the even id, which decodes as
            // replace, loads at once.
            menu.addItem (baseId + 2 * i, labelFor (preset));
            return;
        }
        juce::PopupMenu choice;
        choice.addSectionHeader (preset.pluginNames.joinIntoString (", "));
        choice.addItem (baseId + 2 * i, "Replace the plugins on " + chainName);
        choice.addItem (baseId + 2 * i + 1, "Add after the plugins on " + chainName);
        menu.addSubMenu (labelFor (preset), choice);
    };

    // Presets with a kind first, then the older ones that any chain takes;
    // ids follow the offered list, whatever order they show in.
    for (const bool withKind : { true, false })
    {
        bool headed = false;
        for (int i = 0; i < (int) offered.size(); ++i)
        {
            if (offered[(size_t) i].kind.isNotEmpty() != withKind)
                continue;
            // The header waits for the group's first preset, so an empty group shows none.
            if (! headed)
            {
                menu.addSectionHeader (withKind ? (bus ? "Bus presets" : "Channel presets")
                                                : "Older presets (channel or bus: saved before Brightfold 0.38.3)");
                headed = true;
            }
            addPreset (i);
        }
    }

    if (offered.empty())
        menu.addItem (baseId + noneOffset, bus ? "No bus presets yet: save one from a bus in Brightfold or here"
                                               : "No channel presets yet: save one from a channel in Brightfold or here",
                      false);

    menu.addSeparator();
    menu.addItem (baseId + saveOffset, "Save these plugins as a " + wordFor (chainId) + " preset...", chainHasPlugins);
    menu.addItem (baseId + folderOffset, "Show the presets folder");
    return menu;
}

Choice decode (int result, int baseId, int offeredCount)
{
    // The fixed ids have negative offsets and cannot meet a preset's. The base must exceed 3 to
    // keep them above 0, which JUCE returns for a dismissed menu: with base 1, save would be 0.
    if (result == baseId + saveOffset)
        return { Choice::Kind::save };
    if (result == baseId + folderOffset)
        return { Choice::Kind::showFolder };
    const int offset = result - baseId;
    // With base 100 and two presets, 100 to 103 are loads: 103 has offset 3, so preset 1, added
    // after. 104 gives none.
    if (offset >= 0 && offset < 2 * offeredCount)
        return { Choice::Kind::load, offset / 2, offset % 2 == 0 };
    return {};
}
} // namespace cindral::presetmenu
