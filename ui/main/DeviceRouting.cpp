/*
 * Keeps the rules for desk marks, device lists and remembered routings. Changing the routing
 * memory updates the tree held here and returns the same state as text, which the caller has to
 * store.
 */
#include "ui/main/DeviceRouting.h"

#include "desk/RoutingMemory.h"

namespace cindral
{
bool DeviceRouting::toggleManualDesk (const juce::String& key)
{
    if (markedDesks.contains (key))
    {
        markedDesks.removeString (key);
        return false;
    }
    markedDesks.add (key);
    return true;
}

autoroute::Desk DeviceRouting::deskFor (const juce::String& key) const
{
    // Recognition sees only what follows the first "|", which is empty for a key without one. A
    // mark changes a plain interface only; other recognised kinds stay as they are.
    auto desk = autoroute::identify (key.fromFirstOccurrenceOf ("|", false, false));
    if (desk.kind == autoroute::Desk::Kind::plainInterface && key.isNotEmpty() && markedDesks.contains (key))
        desk.kind = autoroute::Desk::Kind::mixingDesk;
    return desk;
}

juce::String DeviceRouting::setCurrentKey (const juce::String& key)
{
    return std::exchange (current, key);
}

juce::StringArray DeviceRouting::takeDeviceList (const juce::StringArray& keys)
{
    juce::StringArray fresh;
    // After a list of A and B, a list of B and C returns C. Only the latest list is kept, so a
    // device that left and came back counts as new.
    if (listed)
        for (const auto& key : keys)
            if (! listedDevices.contains (key))
                fresh.add (key);
    listedDevices = keys;
    listed = true;
    return fresh;
}

juce::String DeviceRouting::remember (const juce::String& key, const juce::ValueTree& routing)
{
    autoroute::Memory memory;
    // A ValueTree is a shared handle, so the copy keeps trees handed out earlier by memory() from
    // changing.
    memory.root = routingMemory.createCopy();
    memory.set (key, routing);
    routingMemory = memory.root;
    return memory.toXmlString();
}

juce::String DeviceRouting::forget (const juce::String& key)
{
    auto memory = autoroute::Memory::fromXmlString (routingMemory.toXmlString());
    memory.forget (key);
    routingMemory = memory.root;
    return memory.toXmlString();
}

bool DeviceRouting::remembers (const juce::String& key) const
{
    return key.isNotEmpty() && autoroute::Memory::fromXmlString (routingMemory.toXmlString()).get (key).isValid();
}

void DeviceRouting::lossOver()
{
    lost.clear();
    // Reset along with the key, so the next loss does not inherit a stopped take.
    lossEndedTake = false;
}

juce::String DeviceRouting::takeRecordingStopNotice()
{
    return std::exchange (recordingStopNotice, {});
}
} // namespace cindral
