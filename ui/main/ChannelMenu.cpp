/*
 * Builds a channel's context menu purely from the State it is given. Palette positions are encoded
 * in the item ids by colourMenu and decoded by paletteIndexOf. A count above one rewords some
 * items and disables those that suit a single channel.
 */
#include "ui/main/ChannelMenu.h"

#include "model/ChannelColours.h"

namespace cindral::channelmenu
{
int paletteIndexOf (int id)
{
    // Id 100 gives entry 0, and lower ids go negative and are refused. The upper check also keeps
    // `outputs` (200) from reading as a colour, which holds while the palette has no more than 100
    // entries.
    const int i = id - colourBase;
    return i >= 0 && i < (int) colours::palette().size() ? i : -1;
}

juce::PopupMenu colourMenu (juce::Colour current)
{
    juce::PopupMenu menu;
    const auto& palette = colours::palette();
    for (int i = 0; i < (int) palette.size(); ++i)
    {
        const auto& entry = palette[(size_t) i];
        const auto text = entry.hint.isEmpty() ? entry.name : entry.name + "   (" + entry.hint + ")";
        // The tick needs an exact match, alpha included, so a channel colour from outside the
        // palette ticks no entry.
        menu.addColouredItem (colourBase + i, text, entry.colour, true, entry.colour == current);
    }
    menu.addSeparator();
    menu.addItem (colourAllByName, "Colour all channels by name (vocals, drums, keys ...)");
    menu.addItem (selectSameColour, "Select every channel this colour");
    return menu;
}

juce::PopupMenu build (const State& state, const std::function<void (juce::PopupMenu&)>& addPresets)
{
    // Renaming and duplicating are greyed out for several channels, while inserting stays enabled.
    const bool several = state.count > 1;
    const auto count = juce::String (state.count);

    juce::PopupMenu menu;
    menu.addSectionHeader (several ? count + " channels" : state.name);
    menu.addItem (rename, "Rename", ! several);
    // With several channels the tick in the sub-menu still shows the clicked channel's colour.
    menu.addSubMenu (several ? "Colour these " + count + " channels" : juce::String ("Colour"), colourMenu (state.colour));

    menu.addSeparator();
    menu.addSectionHeader ("Routing");
    menu.addItem (sendToMain, "Send to Main L/R", true, state.toMain);
    menu.addItem (input, "Input...");
    menu.addItem (outputs, "Outputs...");

    menu.addSeparator();
    menu.addSectionHeader ("Plugins");
    // The callback adds its items at this point, so it must run between the Plugins header and the
    // next separator to land in that section.
    if (addPresets)
        addPresets (menu);

    menu.addSeparator();
    menu.addSectionHeader ("Scenes");
    menu.addItem (recallSafe, "Recall safe (scenes leave this channel alone)", true, state.recallSafe);

    menu.addSeparator();
    menu.addSectionHeader ("Channels");
    menu.addItem (insertBefore, "Insert a channel before");
    menu.addItem (insertAfter, "Insert a channel after");
    menu.addItem (insertStereoAfter, "Insert a stereo channel after");
    menu.addItem (duplicate, "Duplicate (with its plug-ins)", ! several);
    menu.addItem (audioIO, "Audio I/O setup...");
    menu.addItem (remove, several ? "Remove the " + count + " selected channels..." : juce::String ("Remove channel..."));
    return menu;
}
} // namespace cindral::channelmenu
