#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace platform
{
class DeviceWatch;
}

namespace cindral
{
class AudioEngine;

namespace shell
{
    /** Opens the saved audio device ("audioDevice", the device manager's
        DEVICESETUP state), or the default one when it cannot be opened, for
        up to 128 inputs and outputs; enables every channel and attaches the
        engine. Returns the error of opening, empty on success. A saved JACK
        device that does not open at once (its server slow, hung or not
        started yet) is no error: watchAudioDevices opens it later. */
    juce::String openAudioDevice (AudioEngine& engine, juce::PropertiesFile& settings);

    /** Starts watching the devices of the engine's device manager (after
        openAudioDevice): a device list that changes, and an open device that
        dies, reach the manager's change message; a lost device is opened
        again once it is back, as is a saved device that openAudioDevice
        left for later. */
    std::unique_ptr<platform::DeviceWatch> watchAudioDevices (AudioEngine& engine, juce::PropertiesFile& settings);

    /** Detaches the engine and closes the device, when start-up attached it. */
    void closeAudioDevice (AudioEngine& engine);
} // namespace shell
} // namespace cindral
