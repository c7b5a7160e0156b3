#pragma once

#include "ui/setup/AudioIOPanel.h"
#include "ui/setup/QuickSetupWizard.h"
#include "ui/setup/RoutingPanel.h"

namespace cindral
{
class AudioEngine;
class MixerActions;
class WindowEffects;

/** Opening the set-up views in their own windows, as the main window's
    commands do. Each function builds the view, places it as the owned
    content of a dialog window (the theme's panel colour, centred over
    `centreOver`, Escape closes, native title bar), wires the view's
    `onClose` to close that window, and returns the view for the caller to
    connect the rest of its callbacks. The window deletes itself, and the
    view with it, when it closes. Each opens through `effects`, so a test's
    recorder keeps the view instead. Message thread. */
namespace setupwindows
{
/** Opens any view as the owned content of such a dialog window (no corner
    resizer; `limits` as x, y = least and width, height = most size, or empty
    for none) and returns the window: what the screen's WindowEffects does. */
juce::DialogWindow* launchOwned (std::unique_ptr<juce::Component> view, const juce::String& title,
                                 juce::Component* centreOver, bool resizable, juce::Rectangle<int> limits = {});

/** "Quick setup", not resizable. */
QuickSetupWizard& showQuickSetup (WindowEffects& effects, AudioEngine& engine, juce::Component* centreOver);

/** "Audio I/O setup", resizable 860 x 420 to 2400 x 1600; tab 0 inputs, 1 outputs.
    There is one such window: while `open` still points at a panel, that
    panel switches to the tab and its window comes to the front; otherwise a
    new window opens and `open` points at its panel. The caller connects the
    callbacks other than `onClose` only when `opened` comes back true. */
AudioIOPanel& showAudioIO (WindowEffects& effects, AudioEngine& engine, int tab, juce::Component* centreOver,
                           juce::Component::SafePointer<AudioIOPanel>& open, bool& opened);

/** "Routing", resizable 820 x 420 to 1800 x 1400; a new window every call. */
RoutingPanel& showRouting (WindowEffects& effects, AudioEngine& engine, MixerActions& actions, juce::Component* centreOver);
} // namespace setupwindows
} // namespace cindral
