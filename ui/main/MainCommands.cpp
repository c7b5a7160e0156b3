// Recording status and commands still in their smallest forms. The top menus,
// the command finder, the learn panel, the quick setup and the editors of plug-ins arrive
// with the commands' own work: their methods here do the least that keeps the
// window consistent, and are marked so.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "halvoui/CommandFinder.h"
#include "halvoui/LearnPanel.h"
#include "telemetry/Session.h"
#include "ui/SceneList.h"

namespace cindral
{
//==============================================================================
// Commands and tools

void MainComponent::showFinder() {}          // filled by the commands' work
void MainComponent::showTopMenu (int, juce::Component&) {}   // filled by the commands' work

void MainComponent::showSceneList()
{
    if (context.userSettings == nullptr)
        return;
    auto panel = std::make_unique<SceneListPanel> (engine.sceneManager, *context.userSettings);
    panel->onLearn = [this] (bool go)
    {
        sceneMidiLearn.store (go ? 1 : 2);
        refreshSceneList();
    };
    panel->learnLabel = [this] (bool go)
    {
        return SceneListPanel::learnText (go, sceneMidiLearn.load(), go ? midiGoTrigger : midiBackTrigger);
    };
    panel->refresh();
    sceneListPanel = panel.get();
    juce::CallOutBox::launchAsynchronously (std::move (panel), getLocalArea (&sceneBar, sceneBar.labelBox), this);
    halvo::telemetry::Session::get().count ("page_scene_list");
}

void MainComponent::refreshSceneList()
{
    // The learn buttons say "press it now..." while a trigger is awaited and name
    // the trigger once it arrived, so the open list follows both changes.
    if (auto* list = dynamic_cast<SceneListPanel*> (sceneListPanel.getComponent()))
        list->refresh();
}

void MainComponent::safeModeClicked() {}     // filled by the commands' work

void MainComponent::setLearnOpen (bool open)
{
    if (open == (learnPanel != nullptr))
        return;
    // Filled by the commands' work with the learn cards; closing works now.
    if (! open)
        learnPanel.reset();
    resized();
}

void MainComponent::enableMidiInputs()
{
    auto& devices = engine.deviceManager;
    devices.removeMidiInputDeviceCallback ({}, this);
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (! devices.isMidiInputDeviceEnabled (input.identifier))
            devices.setMidiInputDeviceEnabled (input.identifier, true);
    devices.addMidiInputDeviceCallback ({}, this);
}

void MainComponent::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    juce::String trigger;
    if (message.isNoteOn())
        trigger = "note:" + juce::String (message.getChannel()) + ":" + juce::String (message.getNoteNumber());
    else if (message.isController() && message.getControllerValue() >= 64)
        trigger = "cc:" + juce::String (message.getChannel()) + ":" + juce::String (message.getControllerNumber());
    else if (message.isProgramChange())
        trigger = "pc:" + juce::String (message.getChannel()) + ":" + juce::String (message.getProgramChangeNumber());
    if (trigger.isEmpty() || userKeyLearn.load() >= 0)
        return;

    juce::Component::SafePointer<MainComponent> self (this);
    juce::MessageManager::callAsync ([self, trigger]
    {
        if (self == nullptr)
            return;
        auto& me = *self;
        if (const int learning = me.sceneMidiLearn.exchange (0); learning == 1 || learning == 2)
        {
            (learning == 1 ? me.midiGoTrigger : me.midiBackTrigger) = trigger;
            if (auto* s = me.context.userSettings)
                s->setValue (learning == 1 ? "midiGo" : "midiBack", trigger);
            me.refreshSceneList();
            return;
        }
        if (trigger == me.midiGoTrigger)
            me.engine.sceneManager.go();
        else if (trigger == me.midiBackTrigger)
            me.engine.sceneManager.back();
    });
}

} // namespace cindral
