// MIDI in: the scene Go and Back bindings and the user keys' triggers. The
// MIDI thread only classifies and posts; everything else happens here on
// the message thread.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "ui/main/MidiTriggers.h"
#include "ui/main/Usage.h"

namespace cindral
{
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
    // MIDI thread: no lock and nothing of the window but the learning flag.
    juce::Component::SafePointer<MainComponent> self (this);
    if (miditriggers::isTriggerKind (message))
        effects->fromOtherThread ([self, message]
        {
            if (self != nullptr)
                self->applyUserKeyTrigger (message);
        });

    if (midiAndKeys.isLearningKey())
        return;   // the message is being learned by a user key, not by a scene binding
    if (auto text = miditriggers::keyText (message); text.isNotEmpty())
        effects->fromOtherThread ([self, text]
        {
            if (self != nullptr)
                self->applySceneKeyText (text);
        });
}

void MainComponent::applySceneKeyText (const juce::String& text)
{
    using SceneKey = MidiKeys::SceneKey;
    switch (const auto taken = midiAndKeys.takeSceneKeyText (text))
    {
        case SceneKey::learnedGo:
        case SceneKey::learnedBack:
        {
            const bool go = taken == SceneKey::learnedGo;
            if (auto* s = context.userSettings)
                s->setValue (go ? "midiGo" : "midiBack", text);
            sceneBar.updateButtons();
            sceneBar.repaint();
            refreshSceneList();
            return;
        }
        case SceneKey::go:
            usage::count ("midi_control");
            engine.sceneManager.go();
            return;
        case SceneKey::back:
            usage::count ("midi_control");
            engine.sceneManager.back();
            return;
        case SceneKey::nothing:
            return;
    }
}

void MainComponent::applyUserKeyTrigger (const juce::MidiMessage& message)
{
    midiAndKeys.applyTrigger (message, effects->clockMs());
}
} // namespace cindral
