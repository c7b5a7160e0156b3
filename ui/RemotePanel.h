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

    /** Where each text of the panel goes, with the most lines it may take. */
    struct TextBox
    {
        juce::Rectangle<int> area;
        int maxLines = 1;
    };

    /** The panel's painted parts for a panel of `size`: the server running or
        not, a QR code or the no-network text, and how many addresses. */
    struct Layout
    {
        TextBox title, subtitle, offText, noNetwork, hint;
        juce::Rectangle<int> qrBox;
        /** PIN, addresses, phones connected: each a label row and a value. */
        juce::Rectangle<int> labels[3];
        TextBox values[3];
    };
    static Layout layout (juce::Rectangle<int> size, bool running, bool hasQr, int addressCount);

    /** The texts the panel paints as they stand (the values aside). */
    static const char* const subtitleText;
    static const char* const offText;
    static const char* const noNetworkText;
    static const char* const hintText;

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
