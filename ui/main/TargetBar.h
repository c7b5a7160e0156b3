#pragma once

#include "ui/main/MainLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace cindral
{
class AudioEngine;
class BusStripView;
class ChannelStripView;
class MixSelection;

/** One button of the mix-target bar. */
struct TargetEntry
{
    juce::String label;
    int bus = -1;   ///< -1 the main mix
};

/** "Main L/R", then every bus in use that is not a group, in `busesInUse` order. */
std::vector<TargetEntry> targetEntries (AudioEngine& engine, const juce::Array<int>& busesInUse);

/** The target button's tooltip. */
juce::String targetTooltip (const TargetEntry& entry);

/** Colours one target button and sets its toggle state without notifying. */
void styleTargetButton (juce::TextButton& button, bool selected, bool isBus);

/** The bus index a target button stands for ("bus" property), -1 when none. */
int busOfTargetButton (const juce::Component& button);

/** The label widths of the target buttons, in bar order, for the layout. */
std::vector<float> targetLabelWidths (const juce::OwnedArray<juce::TextButton>& buttons);

/** Places the bar's children where `layout` (of the bar's own size) puts
    them, and shows the swatches only where they fit. */
void placeTargetBar (const TargetBarLayout& layout, juce::OwnedArray<juce::TextButton>& buttons,
                     juce::Component& addBusButton, juce::Component& channelCountButton,
                     juce::Component& audioIOButton, juce::Component& modeButton, juce::Component& swatches);

/** The mix-target bar's parts, borrowed from the main window. */
struct TargetBarParts
{
    AudioEngine& engine;
    juce::Component& bar;
    juce::OwnedArray<juce::TextButton>& buttons;
    juce::TextButton& addBusButton;
    MixSelection& selection;   ///< its mix target is repaired here
    const juce::Array<int>& busesInUse;
    std::function<void (int target)> onChoose;   ///< a target button was clicked
    juce::MouseListener* busButtonListener;      ///< gets bus buttons' mouse events (right-click menu)
};

/** Recreates the target buttons, moves a target that became a group back to
    the main mix and enables "+ Add bus" while a place is free. The caller
    lays the bar out again afterwards. */
void rebuildTargetButtons (TargetBarParts& parts);

/** Shows `target` everywhere it shows: the buttons, every channel fader and
    the bus strips' target marking. Counts "mix_target" when a new bus is
    chosen. The caller repaints the "MIXING FOR" area. */
void showMixTarget (int target, MixSelection& selection, juce::OwnedArray<juce::TextButton>& buttons,
                    juce::OwnedArray<ChannelStripView>& strips, juce::OwnedArray<BusStripView>& busStrips);
} // namespace cindral
