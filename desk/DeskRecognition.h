#pragma once

#include <juce_core/juce_core.h>

/** What sits behind an audio interface, as far as its device name tells. */
namespace cindral::autoroute
{
/** What a device name stands for. */
struct Desk
{
    int kind = 0;          ///< 0 plain interface, 1 recognised desk, 2 audio network (Dante, SoundGrid), 3 MADI
    juce::String maker;    ///< as shown; empty for kinds 0 and 3 and for Dante
    juce::String model;    ///< as shown; the device name itself where nothing better is known

    /** "Maker Model", or whichever of the two is not empty. */
    juce::String displayName() const;
};

/** Recognises a device name. Never fails: anything unknown is a plain interface.
    Works the same in every locale. */
Desk identify (const juce::String& deviceName);

/** The key things are remembered under per device: type name, "|", device name. */
juce::String keyFor (const juce::String& typeName, const juce::String& deviceName);
} // namespace cindral::autoroute
