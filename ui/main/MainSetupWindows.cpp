// The set-up windows the main window opens: the audio device, the audio I/O
// patch grid and the routing overview. The views are
// ui/setup's; here is what they need of the window (the strips, the routing
// memory, the plug-in editors and the session file kept in step).

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "telemetry/Session.h"
#include "ui/main/OutputReset.h"
#include "ui/setup/SetupWindows.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace cindral
{
// Opens the device selector in a window of its own. The selector is handed over to that window,
// which is then given to ownedWindows.
void MainComponent::showAudioSettings()
{
    // With the minimum and maximum both at 128, JUCE's selector lists single channels only for a
    // device that has more than 128. The four false flags leave out MIDI inputs, the MIDI output
    // and stereo pairing, and show the advanced options without a button.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine.deviceManager, 128, 128, 128, 128,
                                                                          false, false, false, false);
    selector->setSize (560, 520);
    halvo::telemetry::Session::get().count ("page_audio_settings");

    ownedWindows.keepLaunched (effects->openWindow (std::move (selector), { "Audio settings", this, false, {} })->desktopWindow());
}

// Opens the audio I/O window, or brings the focus back to it when it is already there. The
// callbacks are attached once, when the panel is new; an open one keeps those it has.
void MainComponent::showAudioIO (int tab)
{
    halvo::telemetry::Session::get().count ("page_audio_io");
    bool opened = false;
    auto open = deviceRouting.audioIOPanelPointer();
    auto& panel = setupwindows::showAudioIO (*effects, engine, tab, this, open, opened);
    // Stored again after the call so that refreshAudioIOPanel can find the panel later.
    deviceRouting.setAudioIOPanel (open);
    if (! opened)
    {
        panel.grabKeyboardFocus();
        return;
    }
    ownedWindows.keepLaunched (panel.findParentComponentOfClass<juce::DialogWindow>());

    // The window may outlive this component (it is a desktop window of its own).
    juce::Component::SafePointer<MainComponent> self (this);
    panel.onChanged = [self]
    {
        if (self == nullptr)
            return;
        // The routing is remembered before the refresh, so an edit in the grid is kept for the
        // current device.
        self->rememberCurrentRouting();
        self->refreshAll();
    };
    panel.onAddChannel = [self] (bool stereo)
    {
        if (self != nullptr)
            self->addChannels (-1, stereo, 1);
    };
    panel.onAddSeveral = [self]
    {
        if (self != nullptr)
            self->askHowManyChannels();
    };
    panel.onRemoveChannels = [self] (juce::Array<int> channels)
    {
        if (self != nullptr)
            self->askToRemoveChannels (channels);
    };
    panel.onStereoToggled = [self] (int channel)
    {
        if (self == nullptr)
            return;
        self->stereoToggled (channel);
        self->refreshAudioIOPanel();
    };
    panel.onAddMix = [self] (bool stereo)
    {
        if (self != nullptr)
            self->addMix (stereo);
    };
    panel.onRemoveMix = [self] (int bus)
    {
        // The number needs no check here: removeMix ignores one that is out of range or has no
        // bus.
        if (self != nullptr)
            self->removeMix (bus);
    };
    panel.onResetOutputs = [self]
    {
        if (self != nullptr)
            self->outputsBackOneToOne();
    };
}

// Brings an open audio I/O window in step after channels or mixes changed elsewhere; does nothing
// when none is open.
void MainComponent::refreshAudioIOPanel()
{
    auto* audioIOPanel = deviceRouting.audioIOPanel();
    if (audioIOPanel == nullptr)
        return;
    auto& grid = audioIOPanel->grid();
    // Cleared before the rebuild, because the selected cells may belong to a channel or mix that
    // is gone. The buttons are updated last so that they follow the emptied selection.
    grid.selection.clear();
    grid.rebuild();
    grid.repaint();
    if (grid.onHeadersChanged)
        grid.onHeadersChanged();
    audioIOPanel->updateButtons();
}

// Adds a mix and gives it its final name once its bus number is known; the name passed to
// addAuxBus is only a first one.
void MainComponent::addMix (bool stereo)
{
    const int bus = engine.addAuxBus (stereo ? "Mix" : "Wedge", stereo, true);
    // A negative number means there was no free bus; nothing has been rebuilt yet, so a message is
    // enough.
    if (bus < 0)
    {
        effects->showMessage ("No more mixes", "Pondera has room for " + juce::String (numAuxBuses) + " mixes and groups.");
        return;
    }
    auto& mix = *engine.auxBuses[(size_t) bus];
    mix.name = outputreset::mixName (stereo, bus);
    // Done before the strips and the grid are rebuilt, so both are drawn from the mix as it will
    // stay.
    settings::clearOutputs (mix);
    halvo::telemetry::Session::get().count ("bus_add");
    rebuildStrips();
    refreshAll();
    refreshAudioIOPanel();
}

// Removes one mix. The range is tested before the array is read, and the editors close before the
// bus goes.
void MainComponent::removeMix (int bus)
{
    if (bus < 0 || bus >= numAuxBuses || engine.auxBuses[(size_t) bus] == nullptr)
        return;
    // The mix's plug-ins go with it: no editor window may outlive its slot.
    ownedWindows.closeAllOf (engine.auxBuses[(size_t) bus]->chain);
    engine.removeAuxBus (bus);
    rebuildStrips();
    refreshAll();
    refreshAudioIOPanel();
}

// Resets the outputs, then remembers the routing, so that the memory holds the new patch and not
// the one before it. Clashes don't stop the reset: they turn the green notice of 6 seconds into an
// amber one that lists them, with 0 as its time.
void MainComponent::outputsBackOneToOne()
{
    const auto clashes = outputreset::outputsOneToOne (engine, engine.numOutputs.load());
    rememberCurrentRouting();
    refreshAll();
    const juce::String detail = "Each channel goes back out of the output with its input's number, before the fader. Main L/R goes nowhere.";
    if (clashes.isEmpty())
        banner.show (RouteBanner::green, "Outputs back to 1 to 1", detail, {}, 6);
    else
        banner.show (RouteBanner::amber, "Outputs back to 1 to 1", detail + "  " + clashes.joinIntoString ("  "), {}, 0);
    refreshAudioIOPanel();
}

void MainComponent::showRouting()
{
    halvo::telemetry::Session::get().count ("page_routing");
    auto& panel = setupwindows::showRouting (*effects, engine, *this, this);
    ownedWindows.keepLaunched (panel.findParentComponentOfClass<juce::DialogWindow>());
    // Unlike the audio I/O window, the overview leaves the routing memory alone.
    juce::Component::SafePointer<MainComponent> self (this);
    // Set on each call, since this method has no early return for a window that is already open.
    panel.onChanged = [self]
    {
        if (self != nullptr)
            self->refreshAll();
    };
}
} // namespace cindral
