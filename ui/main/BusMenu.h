#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
class AudioEngine;
}

/** The aux bus menu and the add-bus menu as data, and the names new mixes
    get. The window shows them and acts on the ids. Message thread. */
namespace cindral::busmenu
{
/** Item ids of the aux bus menu. */
enum Id : int
{
    showSends = 1,
    rename = 2,
    stereo = 3,
    preFader = 4,
    output = 5,
    remove = 6,
    selectAll = 7,
    group = 8,
    input = 9,
};

/** The aux bus menu of `bus` (empty when the place is not in use).
    `speaksFor` is how many buses it acts for (the bus alone, or every
    selected bus when it is one of them); `addPresets` puts the bus chain's
    preset items under the "Plugins" header. */
juce::PopupMenu busMenu (AudioEngine& engine, int bus, int speaksFor, int mixTarget,
                         const std::function<void (juce::PopupMenu&)>& addPresets);

/** A kind of new mix the add-bus menu offers. */
struct MixKind
{
    const char* text;
    const char* baseName;
    bool stereo;
    bool preFader;
};

/** The kind behind add-bus menu id 1 to 4; null for any other id. */
const MixKind* mixKind (int id);

/** The add-bus menu's id for a new group. */
constexpr int newGroupId = 5;

juce::PopupMenu addBusMenu();

/** `base` + " " + one more than the buses in use whose names begin with
    `base` (so a renamed "Wedge left" counts as a wedge). */
juce::String nextName (AudioEngine& engine, const juce::String& base);
} // namespace cindral::busmenu
