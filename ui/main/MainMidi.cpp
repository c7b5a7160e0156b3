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
        juce::MessageManager::callAsync ([self, message]
        {
            if (self != nullptr)
                self->applyUserKeyTrigger (message);
        });

    if (userKeyLearn.load() >= 0)
        return;   // the message is being learned by a user key, not by a scene binding
    if (auto text = miditriggers::keyText (message); text.isNotEmpty())
        juce::MessageManager::callAsync ([self, text]
        {
            if (self != nullptr)
                self->applySceneKeyText (text);
        });
}

void MainComponent::applySceneKeyText (const juce::String& text)
{
    if (const int learning = sceneMidiLearn.exchange (0); learning != 0)
    {
        (learning == 1 ? midiGoTrigger : midiBackTrigger) = text;
        if (auto* s = context.userSettings)
            s->setValue (learning == 1 ? "midiGo" : "midiBack", text);
        sceneBar.updateButtons();
        sceneBar.repaint();
        refreshSceneList();
        return;
    }

    const bool go = midiGoTrigger.isNotEmpty() && text == midiGoTrigger;
    const bool back = midiBackTrigger.isNotEmpty() && text == midiBackTrigger;
    if (! go && ! back)
        return;
    usage::count ("midi_control");
    if (go)   // one message bound to both goes forward
        engine.sceneManager.go();
    else
        engine.sceneManager.back();
}

void MainComponent::applyUserKeyTrigger (const juce::MidiMessage& message)
{
    auto& userKeys = engine.userKeys;
    if (const int learning = userKeyLearn.load(); learning >= 0)
    {
        if (miditriggers::learn (userKeys.keys[(size_t) juce::jmin (learning, UserKeys::numKeys - 1)], message))
        {
            userKeyLearn.store (-1);
            if (userKeys.onChange)
                userKeys.onChange();
        }
        return;
    }

    const auto hit = miditriggers::match (userKeys.keys, message, clockMs());
    if (hit.keysChanged && userKeys.onChange)
        userKeys.onChange();
    if (hit.what == miditriggers::Hit::What::nothing || miditriggers::isUnassigned (userKeys.keys[(size_t) hit.key]))
        return;

    if (hit.what == miditriggers::Hit::What::press)
        userKeys.press (engine, hit.key, clockMs());
    else
        userKeys.release (engine, hit.key);
    usage::count ("user_key");
}
} // namespace cindral
