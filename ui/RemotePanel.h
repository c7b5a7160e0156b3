#pragma once

#include "remote/RemoteServer.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
/** The window in which the engineer switches the phone remote on and off and
    hands its address to the phones: the QR code of the first address, every
    address as text, the PIN, how many phones are connected, and a button that
    draws a new PIN. It reads the server directly and refreshes once a second,
    so a server started or stopped elsewhere shows within a second. */
class RemotePanel : public juce::Component, private juce::Timer
{
public:
    /** The machine's addresses; the default asks the system. */
    using AddressSource = std::function<juce::Array<juce::IPAddress>()>;

    std::function<void (bool)> onSwitch;   ///< the toggle's new state, on a click
    std::function<void()> onDone;

    RemotePanel (RemoteServer& server, juce::PropertiesFile& settings, AddressSource addresses = {});
    ~RemotePanel() override;

    /** Re-reads the server: toggle, addresses, phones seen, the QR code. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::StringArray& getUrls() const noexcept { return urls; }
    const juce::Image& getQrImage() const noexcept { return qr; }
    int getClients() const noexcept { return clients; }

    /** "No phones yet", "1 phone or tablet", "n phones or tablets". */
    static juce::String clientsText (int count);

private:
    void timerCallback() override;
    void drawNewPin();

    RemoteServer& server;
    juce::PropertiesFile& settings;
    AddressSource addresses;
    juce::ToggleButton toggle { "Remote on" };
    juce::TextButton newPin { "New PIN" };
    juce::TextButton done { "Done" };
    juce::Image qr;
    juce::String lastUrl;
    juce::StringArray urls;
    int clients = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RemotePanel)
};
} // namespace cindral
