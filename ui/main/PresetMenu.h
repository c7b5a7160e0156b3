#pragma once

#include "model/ChainPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The chain preset sub-menu that the channel and bus menus embed, built
    from the presets on offer. Ids count from a base the caller gives:
    base + 2i loads preset i over the chain's plug-ins, base + 2i + 1 after
    them; the few fixed items sit just below the base. */
namespace cindral::presetmenu
{
inline constexpr int saveOffset = -1;      ///< "Save these plugins as a ... preset..."
inline constexpr int folderOffset = -2;    ///< "Show the presets folder"
inline constexpr int noneOffset = -3;      ///< the disabled "No ... presets yet" line

/** "channel" for a channel, "bus" for an aux bus or the main bus. */
juce::String wordFor (int chainId);

/** The title the sub-menu goes under in its parent menu. */
juce::String titleFor (int chainId);

/** "Vocal   (3 plugins)". */
juce::String labelFor (const chainpresets::Preset& preset);

/** The sub-menu for a chain shown as `chainName`; `chainHasPlugins` decides
    whether a preset offers replace and add-after or loads at once. */
juce::PopupMenu build (const std::vector<chainpresets::Preset>& offered, int chainId, bool chainHasPlugins,
                       int baseId, const juce::String& chainName);

/** What a result of that sub-menu asks for. */
struct Choice
{
    enum class Kind { none, save, showFolder, load } kind = Kind::none;
    int preset = -1;        ///< for load: the position in the offered list
    bool replace = false;   ///< for load
};

/** Decodes a result; Kind::none for ids that are not the sub-menu's. */
Choice decode (int result, int baseId, int offeredCount);
} // namespace cindral::presetmenu
