#pragma once

#include "desk/DeskDriver.h"
#include "desk/DeskRecognition.h"
#include "ui/setup/AudioIOPanel.h"

#include <juce_data_structures/juce_data_structures.h>

namespace cindral
{
/** What the main window knows of the audio devices and the desks it routes
    for: the device open now and the devices listed last, the routing
    remembered per device with the Undo of the last routing, a desk the
    outputs are held for, a loss in progress, the Setup menu's desk switches,
    and the network desk panel's family and search.

    It holds state and the rules on it; the window carries out the device
    changes, the routing and the banners, and stores the settings. */
class DeviceRouting
{
public:
    //==============================================================================
    // The Setup menu's switches (settings "autoRoute", "autoSwitchToDesk", "manualDesks")
    bool autoRoute() const noexcept { return routeOnChange; }
    void setAutoRoute (bool on) noexcept { routeOnChange = on; }
    bool autoSwitchToDesk() const noexcept { return switchToDesks; }
    void setAutoSwitchToDesk (bool on) noexcept { switchToDesks = on; }
    /** The devices the user marked as desks, as device keys. */
    const juce::StringArray& manualDesks() const noexcept { return markedDesks; }
    void setManualDesks (juce::StringArray keys) { markedDesks = std::move (keys); }
    /** Marks a device as a desk or takes the mark off (every copy of it);
        true when it is marked now. */
    bool toggleManualDesk (const juce::String& key);

    /** What a device is: recognised by its name, or a desk because it is marked. */
    autoroute::Desk deskFor (const juce::String& key) const;

    //==============================================================================
    // The devices
    /** The key of the device open now; empty while none is. */
    const juce::String& currentKey() const noexcept { return current; }
    /** Takes the key of the device open now and returns the one before. */
    juce::String setCurrentKey (const juce::String& key);
    /** Takes the devices listed now and returns those not listed before;
        the first list is what was there already, and returns none. */
    juce::StringArray takeDeviceList (const juce::StringArray& listed);
    bool hasDeviceList() const noexcept { return listed; }
    const juce::StringArray& deviceKeys() const noexcept { return listedDevices; }

    //==============================================================================
    // A desk whose routing the outputs are held silent for until it is back
    const juce::String& awaitedDesk() const noexcept { return awaited; }
    void awaitDesk (const juce::String& key) { awaited = key; }
    void stopAwaiting() { awaited.clear(); }

    //==============================================================================
    // Routing remembered per device, and the Undo of the last routing
    /** The "DeviceRouting" tree (setting "deviceRouting"). */
    const juce::ValueTree& memory() const noexcept { return routingMemory; }
    void setMemory (juce::ValueTree tree) { routingMemory = std::move (tree); }
    /** Remembers a routing for a device; returns the memory as its setting's text. */
    juce::String remember (const juce::String& key, const juce::ValueTree& routing);
    /** Forgets the device's routing; returns the memory as its setting's text. */
    juce::String forget (const juce::String& key);
    /** Whether a routing is remembered for the device. */
    bool remembers (const juce::String& key) const;

    const juce::ValueTree& routingUndo() const noexcept { return undo; }
    void keepUndo (juce::ValueTree before) { undo = std::move (before); }

    /** Whether the last quiet routing by the routing mode had no output to
        route onto (no device yet, or one without outputs): it is made again
        for the first device with outputs, unless the user routed since. */
    bool quietRoutingWaits() const noexcept { return quietWaits; }
    void setQuietRoutingWaits (bool waits) noexcept { quietWaits = waits; }

    //==============================================================================
    // A device lost while open, until it is back or another is chosen
    const juce::String& lostDevice() const noexcept { return lost; }
    /** Whether the loss stopped a take (the return banner says its files are kept). */
    bool lossStoppedTake() const noexcept { return lossEndedTake; }
    void deviceLost (const juce::String& key) { lost = key; }
    void takeStoppedByLoss() noexcept { lossEndedTake = true; }
    void lossOver();

    /** Why a take stopped at the last device change, for the banner that follows. */
    bool hasRecordingStopNotice() const noexcept { return recordingStopNotice.isNotEmpty(); }
    void noteRecordingStop (const juce::String& why) { recordingStopNotice = why; }
    /** The notice, once: it is cleared. */
    juce::String takeRecordingStopNotice();

    //==============================================================================
    // The network desk panel
    /** The family the panel opened last for ("WING", "WING card", "X32"). */
    const juce::String& deskPanelFamily() const noexcept { return panelFamily; }
    void setDeskPanelFamily (const juce::String& family) { panelFamily = family; }
    /** Where the panel looks for desks: every interface's broadcast address
        in the product; tests keep it on loopback. */
    const remote::DiscoveryOptions& deskDiscovery() const noexcept { return discovery; }
    void setDeskDiscovery (remote::DiscoveryOptions options) { discovery = options; }

    //==============================================================================
    /** The one audio I/O window's panel, while it is open. */
    AudioIOPanel* audioIOPanel() const { return ioPanel.getComponent(); }
    juce::Component::SafePointer<AudioIOPanel> audioIOPanelPointer() const { return ioPanel; }
    void setAudioIOPanel (juce::Component::SafePointer<AudioIOPanel> panel) { ioPanel = panel; }

private:
    bool routeOnChange = true;
    bool switchToDesks = true;
    juce::StringArray markedDesks;
    juce::String current;
    juce::StringArray listedDevices;
    bool listed = false;
    juce::String awaited;
    juce::ValueTree routingMemory { "DeviceRouting" };
    juce::ValueTree undo;
    bool quietWaits = false;
    juce::String lost;
    bool lossEndedTake = false;
    juce::String recordingStopNotice;
    juce::String panelFamily { "WING" };
    remote::DiscoveryOptions discovery;
    juce::Component::SafePointer<AudioIOPanel> ioPanel;
};
} // namespace cindral
