#pragma once

#include "app/core/RunningMarker.h"

#include <juce_data_structures/juce_data_structures.h>

namespace platform
{
class DeviceWatch;
}

namespace cindral
{
class AudioEngine;

/** What the main window controller reaches of what the application owns.
    Handed by value; every object it points to outlives the controller
    (shutdown deletes the main window before the engine, the marker and the
    settings). */
struct AppContext
{
    AudioEngine* engine = nullptr;
    juce::PropertiesFile* userSettings = nullptr;
    RunningMarker* marker = nullptr;   ///< existedAtStart: the safe-mode flag the controller reads and clears
    juce::File dataFolder;             ///< the autosave and the main window's other files
    platform::DeviceWatch* deviceWatch = nullptr;   ///< null without an audio device (demo mode)
};
} // namespace cindral
