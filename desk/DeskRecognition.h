#pragma once

#include <juce_core/juce_core.h>

/** What sits behind an audio interface, as far as its device name tells. */
namespace cindral::autoroute
{
/** What a device name stands for. */
struct Desk
{
    enum class Kind
    {
        plainInterface,   ///< nothing known: routed as a mixer unless marked by hand
        mixingDesk,       ///< a recognised desk (or one marked as a desk by hand)
        audioNetwork,     ///< Dante, SoundGrid: a desk's card on a network
        madi
    };

    Kind kind = Kind::plainInterface;
    juce::String maker;    ///< as shown; empty for a plain interface, MADI and Dante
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
