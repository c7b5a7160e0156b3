#include "app/core/AudioDevice.h"

#include "engine/AudioEngine.h"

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
} // namespace

juce::String openAudioDevice (AudioEngine& engine, juce::PropertiesFile& settings)
{
    auto saved = settings.getXmlValue ("audioDevice");
    if (saved != nullptr && ! saved->hasTagName ("DEVICESETUP"))
        saved.reset();

    auto& manager = engine.deviceManager;
    const auto error = manager.initialise (128, 128, saved.get(), true);
    if (manager.getCurrentAudioDevice() != nullptr)
        openInputsToo (manager);

    engine.enableAllChannels();
    manager.addAudioCallback (&engine);
    engine.callbackRegistered = true;
    return error;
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
