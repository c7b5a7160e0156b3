#include "app/core/AudioDevice.h"

#include "engine/AudioEngine.h"
#include "platform/DeviceWatch.h"
#include "platform/RescanningDeviceType.h"

namespace cindral::shell
{
namespace
{
    /** JUCE enables no input at all when the device set-up names no input
        device (a saved state from a run without one, or a type that keeps
        inputs and outputs apart). A mixer without inputs passes no audio:
        take the type's default input device then. Not the user's choice, so
        the saved state is left as it was. */
    void openInputsToo (juce::AudioDeviceManager& manager)
    {
        auto setup = manager.getAudioDeviceSetup();
        auto* type = manager.getCurrentDeviceTypeObject();
        if (type == nullptr || setup.inputDeviceName.isNotEmpty())
            return;

        const auto inputs = type->getDeviceNames (true);
        const auto index = type->getDefaultDeviceIndex (true);
        if (! juce::isPositiveAndBelow (index, inputs.size()))
            return;

        setup.inputDeviceName = inputs[index];
        setup.useDefaultInputChannels = true;
        manager.setAudioDeviceSetup (setup, false);
    }

    /** A JACK server may be slow to answer (a busy machine) or hung: its
        device is opened by the device watch once the server lists it, rather
        than the window waiting for it, and a server that is not there yet
        is no reason to play through some other device. */
    bool opensWhenListed (const juce::XmlElement* saved)
    {
        return saved != nullptr && saved->getStringAttribute ("deviceType") == "JACK";
    }

    juce::AudioDeviceManager::AudioDeviceSetup setupFrom (const juce::XmlElement& saved)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = saved.getStringAttribute ("audioInputDeviceName");
        setup.outputDeviceName = saved.getStringAttribute ("audioOutputDeviceName");
        setup.sampleRate = saved.getDoubleAttribute ("audioDeviceRate");
        setup.bufferSize = saved.getIntAttribute ("audioDeviceBufferSize");
        return setup;
    }

    std::unique_ptr<juce::XmlElement> savedDevice (juce::PropertiesFile& settings)
    {
        auto saved = settings.getXmlValue ("audioDevice");
        if (saved != nullptr && ! saved->hasTagName ("DEVICESETUP"))
            saved.reset();
        return saved;
    }
} // namespace

juce::String openAudioDevice (AudioEngine& engine, juce::PropertiesFile& settings)
{
    const auto saved = savedDevice (settings);
    const bool later = opensWhenListed (saved.get());

    auto& manager = engine.deviceManager;
    // In place of JUCE's own ALSA and JACK types, which never notice a card
    // or a server coming and going, and open a JACK client on every scan.
    // Added before the manager's first look, which would make its own.
    platform::addRescanningDeviceTypes (manager);
    const auto error = manager.initialise (128, 128, saved.get(), ! later);
    if (manager.getCurrentAudioDevice() != nullptr)
        openInputsToo (manager);

    engine.enableAllChannels();
    manager.addAudioCallback (&engine);
    engine.callbackRegistered = true;
    return later && manager.getCurrentAudioDevice() == nullptr ? juce::String() : error;
}

std::unique_ptr<platform::DeviceWatch> watchAudioDevices (AudioEngine& engine, juce::PropertiesFile& settings)
{
    auto watch = std::make_unique<platform::DeviceWatch> (engine.deviceManager);
    watch->start();
    if (engine.deviceManager.getCurrentAudioDevice() == nullptr)
        if (const auto saved = savedDevice (settings); opensWhenListed (saved.get()))
            watch->openWhenListed (saved->getStringAttribute ("deviceType"), setupFrom (*saved));
    return watch;
}

void closeAudioDevice (AudioEngine& engine)
{
    if (! engine.callbackRegistered)
        return;
    engine.deviceManager.removeAudioCallback (&engine);
    engine.deviceManager.closeAudioDevice();
    engine.callbackRegistered = false;
}
} // namespace cindral::shell
