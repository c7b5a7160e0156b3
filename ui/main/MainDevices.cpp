// The controller follows two broadcasters: the engine (every edit) and the
// engine's audio device manager (hot-plugging, a device lost or back, a
// switch). Engine edits refresh the strips in place unless the layout
// changed; device changes notice new devices, switch to a newly plugged desk
// or offer to, and hand a change of the current device to the follow-up.

#include "ui/main/MainComponent.h"

#include "desk/DeskRecognition.h"
#include "desk/RoutingMemory.h"
#include "engine/AudioEngine.h"
#include "telemetry/Session.h"

namespace cindral
{
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &engine.deviceManager)
        handleDeviceListChange();
    else if (source == &engine)
        handleEngineChange();
}

void MainComponent::handleEngineChange()
{
    // Several edits may arrive as one message; the signature makes a burst of
    // them cost one rebuild at most.
    if (layoutOutOfDate())
    {
        rebuildStrips();
        return;
    }
    refreshAll();
}

void MainComponent::handleDeviceListChange()
{
    if (welcomeView.isVisible())                                       // 1
        refreshWelcomeAudio();

    const auto listed = listDeviceKeys();                              // 2
    juce::StringArray added;
    for (const auto& key : listed)
        if (! knownDeviceKeys.contains (key))
            added.add (key);
    knownDeviceKeys = listed;

    const auto current = keyOfCurrentDevice();                         // 3

    if (current != currentDeviceKey)                                   // 4
    {
        const auto previous = std::exchange (currentDeviceKey, current);
        juce::Component::SafePointer<MainComponent> self (this);
        juce::Timer::callAfterDelay (400, [self, previous, current]
        {
            if (self != nullptr)
                self->deviceManagerChanged (previous, current);
        });
    }

    if (! autoSwitchToDesk)                                            // 5
        return;
    for (const auto& key : added)
    {
        if (deskFor (key).kind == 0 || key == current)
            continue;

        const bool currentIsDesk = current.isNotEmpty() && deskFor (current).kind != 0;
        if (! currentIsDesk || engine.outputsHeld.load() || key == awaitedDeskKey)
        {
            switchToDevice (key);
        }
        else
        {
            juce::Component::SafePointer<MainComponent> self (this);
            banner.show (RouteBanner::Tone::brass, deskFor (key).displayName() + " connected",
                         "Pondera is using " + current.fromFirstOccurrenceOf ("|", false, false) + ". Switch to the new desk?",
                         { { "Switch to it", [self, key]
                             {
                                 if (self != nullptr)
                                     self->switchToDevice (key);
                             } } },
                         30);
        }
        break;
    }
}

juce::StringArray MainComponent::listDeviceKeys() const
{
    juce::StringArray keys;
    for (auto* type : engine.deviceManager.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        for (const auto& name : type->getDeviceNames (true))
            keys.addIfNotAlreadyThere (autoroute::keyFor (type->getTypeName(), name));
    }
    return keys;
}

juce::String MainComponent::keyOfCurrentDevice() const
{
    if (auto* device = engine.deviceManager.getCurrentAudioDevice())
        return autoroute::keyFor (device->getTypeName(), device->getName());
    return {};
}

void MainComponent::currentDeviceSize (int& inputs, int& outputs) const
{
    if (auto* device = engine.deviceManager.getCurrentAudioDevice())
    {
        inputs = std::min (device->getActiveInputChannels().countNumberOfSetBits(), 128);
        outputs = std::min (device->getActiveOutputChannels().countNumberOfSetBits(), 128);
        return;
    }
    inputs = engine.numInputs.load();
    outputs = engine.numOutputs.load();
}

autoroute::Desk MainComponent::deskFor (const juce::String& key) const
{
    auto desk = autoroute::identify (key.fromFirstOccurrenceOf ("|", false, false));
    if (desk.kind == 0 && manualDesks.contains (key))
    {
        desk.kind = 1;
        desk.model = key.fromFirstOccurrenceOf ("|", false, false);
    }
    return desk;
}

bool MainComponent::switchToDevice (const juce::String& key)
{
    auto& devices = engine.deviceManager;
    const auto type = key.upToFirstOccurrenceOf ("|", false, false);
    const auto name = key.fromFirstOccurrenceOf ("|", false, false);

    if (type != devices.getCurrentAudioDeviceType())
        devices.setCurrentAudioDeviceType (type, true);
    auto setup = devices.getAudioDeviceSetup();
    setup.inputDeviceName = name;
    setup.outputDeviceName = name;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    const auto error = devices.setAudioDeviceSetup (setup, true);
    if (error.isEmpty())
        return true;

    banner.show (RouteBanner::Tone::amber, "Couldn't open " + name, error, {}, 0);
    halvo::telemetry::Session::get().error ("audio_device_failed");
    return false;
}

void MainComponent::deviceManagerChanged (const juce::String& previousKey, const juce::String& newKey)
{
    // Lost: the device went from the system's list (the device manager may
    // have opened another one in its place meanwhile).
    if (previousKey.isNotEmpty() && (newKey.isEmpty() || ! knownDeviceKeys.contains (previousKey)))
    {
        // Lost: nothing plays until it is back or the user picks another device.
        engine.outputsHeld.store (true);
        awaitedDeskKey = previousKey;
        banner.show (RouteBanner::Tone::amber, previousKey.fromFirstOccurrenceOf ("|", false, false) + " went away",
                     "The outputs are held silent. Plug it back in and Pondera carries on where it was.", {}, 0);
        halvo::telemetry::Session::get().error ("audio_device_lost");
        return;
    }

    if (newKey.isNotEmpty() && newKey == awaitedDeskKey)
    {
        routeUndo = autoroute::capture (engine);
        const auto remembered = autoroute::Memory::fromXmlString (routingMemory.toXmlString()).get (newKey);
        if (remembered.isValid())
        {
            int inputs = 0, outputs = 0;
            currentDeviceSize (inputs, outputs);
            autoroute::restore (engine, remembered, inputs, outputs);
        }
        engine.outputsHeld.store (false);
        awaitedDeskKey.clear();
        banner.show (RouteBanner::Tone::green, newKey.fromFirstOccurrenceOf ("|", false, false) + " is back",
                     "Audio is running again with the routing it had.", {}, 8);
        return;
    }

    if (newKey.isNotEmpty())
        engine.outputsHeld.store (false);
}

void MainComponent::rememberCurrentRouting()
{
    if (currentDeviceKey.isEmpty())
        return;
    auto memory = autoroute::Memory::fromXmlString (routingMemory.toXmlString());
    memory.set (currentDeviceKey, autoroute::capture (engine));
    routingMemory = memory.root;
    if (context.userSettings != nullptr)
        context.userSettings->setValue ("deviceRouting", memory.toXmlString());
}
} // namespace cindral
