#pragma once

#include "model/UserKeys.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace cindral::userkeys
{
/** Opens the MIDI output device called `name`; null when none is connected. */
std::unique_ptr<juce::MidiOutput> openOutputNamed (const juce::String& name);

/** Sends what a "Send MIDI" key sends to the output device it names. The
    device is opened by name on first use and kept open while the key names
    it. Message thread. */
class MidiSender
{
public:
    MidiSender();
    ~MidiSender();

    enum class Sent { ok, noDevice, notConnected };

    /** Where a message goes: the device's name and the message; false when
        that device is not connected. Tests put their own here. */
    std::function<bool (const juce::String& device, const juce::MidiMessage&)> output;

    /** Sends the key's message (range-checked); noDevice when it names none. */
    Sent send (const UserKey& key);

private:
    bool sendToDevice (const juce::String& device, const juce::MidiMessage& message);

    std::unique_ptr<juce::MidiOutput> open;
    juce::String openName;

    JUCE_DECLARE_NON_COPYABLE (MidiSender)
};
} // namespace cindral::userkeys
