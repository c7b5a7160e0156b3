#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace cindral
{
class AudioEngine;
}

/** Routing that follows the device: snapshots of the engine's routing and a
    memory of one snapshot per device key, kept as XML text in the user
    setting "deviceRouting". Message thread. */
namespace cindral::autoroute
{
namespace ids
{
extern const juce::Identifier routing;    ///< "Routing": a snapshot
extern const juce::Identifier channel;    ///< "Channel"
extern const juce::Identifier bus;        ///< "Bus"
extern const juce::Identifier index;      ///< channel 0..127, mix place 0..7, -1 Main L/R
extern const juce::Identifier input;
extern const juce::Identifier toMain;
extern const juce::Identifier direct;     ///< "directOut"
extern const juce::Identifier directPre;  ///< "directOutPre"
extern const juce::Identifier outL;       ///< "outLeft"
extern const juce::Identifier outR;       ///< "outRight"
extern const juce::Identifier count;      ///< "channelCount"
extern const juce::Identifier device;     ///< the device key of a memory entry
} // namespace ids

/** A new "Routing" snapshot of the engine's channels and mixes. */
juce::ValueTree capture (const AudioEngine& engine);

/** Applies a snapshot for an interface of `inputs` x `outputs`, then puts
    back on valid ones whatever it has no inputs or outputs for. Anything
    but a "Routing" tree changes nothing. */
void restore (AudioEngine& engine, const juce::ValueTree& snapshot, int inputs, int outputs);

/** One snapshot per device key, at most 24, the least recently set dropped first. */
class Memory
{
public:
    /** An empty memory. */
    Memory();

    /** The memory stored as `xmlText`; empty (nothing remembered) when the text is
        damaged or holds anything but a well-formed memory of snapshots, so a
        damaged setting is never half applied. */
    static Memory fromXmlString (const juce::String& xmlText);

    /** A copy of the snapshot remembered for `key`; invalid when there is none. */
    juce::ValueTree get (const juce::String& key) const;
    void set (const juce::String& key, const juce::ValueTree& snapshot);
    void forget (const juce::String& key);

    /** The stored form: the XML declaration and the document on one line. */
    juce::String toXmlString() const;

    static constexpr int maxEntries = 24;

    juce::ValueTree root;
};
} // namespace cindral::autoroute
