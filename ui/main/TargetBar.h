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

/** The labels of the target buttons, in bar order, for the layout. */
std::vector<juce::String> targetLabels (const juce::OwnedArray<juce::TextButton>& buttons);

/** The index among `buttons` of the one that stands for `target`; 0 ("Main L/R") when none does. */
int targetIndex (const juce::OwnedArray<juce::TextButton>& buttons, int target);

/** The bar's own children besides the target buttons. */
struct TargetBarChildren
{
    juce::TextButton& more;   ///< the overflow button
    juce::Component& addBus;
    juce::Component& channelCount;
    juce::Component& audioIO;
    juce::Component& mode;
    juce::Component& swatches;
};

/** Places the bar's children where `layout` (of the bar's own size) puts
    them: the targets without a place are hidden and counted on the
    overflow button, which is lit while it holds the mix target; the
    swatches show only where they fit. */
void placeTargetBar (const TargetBarLayout& layout, juce::OwnedArray<juce::TextButton>& buttons,
                     const TargetBarChildren& children);

/** The overflow button's menu: one item per target it holds (`overflow`,
    indices among `buttons`), ticked for the mix target; an item's id is
    its target's bus + 1. */
juce::PopupMenu overflowMenu (const juce::OwnedArray<juce::TextButton>& buttons, const std::vector<int>& overflow);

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
