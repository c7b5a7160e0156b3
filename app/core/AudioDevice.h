#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace cindral
{
class AudioEngine;

namespace shell
{
    /** Opens the saved audio device ("audioDevice", the device manager's
        DEVICESETUP state), or the default one when it cannot be opened, for
        up to 128 inputs and outputs; enables every channel and attaches the
        engine. Returns the error of opening, empty on success. */
    juce::String openAudioDevice (AudioEngine& engine, juce::PropertiesFile& settings);

    /** Detaches the engine and closes the device, when start-up attached it. */
    void closeAudioDevice (AudioEngine& engine);
} // namespace shell
} // namespace cindral
