/*
 * Sends a user key's MIDI message to the device the key names. `send` builds the message and
 * passes it to `output`, which by default leads to `sendToDevice`; that keeps one device open and
 * changes it when another name comes in.
 */
#include "ui/userkeys/MidiSender.h"

#include "ui/userkeys/Triggers.h"

namespace cindral::userkeys
{
// The lambda holds `this`, which stays right because the class can be neither copied nor moved.
MidiSender::MidiSender()
    : output ([this] (const juce::String& device, const juce::MidiMessage& m) { return sendToDevice (device, m); })
{
}

MidiSender::~MidiSender() = default;

MidiSender::Sent MidiSender::send (const UserKey& key)
{
    if (key.outDevice.isEmpty())
        return Sent::noDevice;
    const auto message = outMessageOf (key);
    // Calling an empty `std::function` would throw, so an unset `output` counts as not connected.
    if (! output || ! output (key.outDevice, message))
        return Sent::notConnected;
    // A note is a press, not a hold: it ends at once.
    if (message.isNoteOn())
        output (key.outDevice, juce::MidiMessage::noteOff (message.getChannel(), message.getNoteNumber(), (juce::uint8) 0));
    return Sent::ok;
}

std::unique_ptr<juce::MidiOutput> openOutputNamed (const juce::String& name)
{
    for (const auto& info : juce::MidiOutput::getAvailableDevices())
        if (info.name == name)
            return juce::MidiOutput::openDevice (info.identifier);
    return nullptr;
}

bool MidiSender::sendToDevice (const juce::String& device, const juce::MidiMessage& message)
{
    if (open == nullptr || openName != device)
    {
        open.reset();
        openName.clear();
        // The name is stored only after the device has opened, so a failed attempt is tried again
        // at the next send.
        open = openOutputNamed (device);
        if (open == nullptr)
            return false;
        openName = device;
    }
    open->sendMessageNow (message);
    return true;
}
} // namespace cindral::userkeys
