#include "ui/userkeys/MidiSender.h"

#include "ui/userkeys/Triggers.h"

namespace cindral::userkeys
{
MidiSender::MidiSender()
    : output ([this] (const juce::String& device, const juce::MidiMessage& m) { return sendToDevice (device, m); })
{
}

MidiSender::~MidiSender() = default;

MidiSender::Sent MidiSender::send (const UserKey& key)
{
    if (key.outDevice.isEmpty())
        return Sent::noDevice;
    return output && output (key.outDevice, outMessageOf (key)) ? Sent::ok : Sent::notConnected;
}

bool MidiSender::sendToDevice (const juce::String& device, const juce::MidiMessage& message)
{
    if (open == nullptr || openName != device)
    {
        open.reset();
        openName.clear();
        for (const auto& info : juce::MidiOutput::getAvailableDevices())
        {
            if (info.name == device)
            {
                open = juce::MidiOutput::openDevice (info.identifier);
                break;
            }
        }
        if (open == nullptr)
            return false;
        openName = device;
    }
    open->sendMessageNow (message);
    return true;
}
} // namespace cindral::userkeys
