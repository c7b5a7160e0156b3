#include "ui/RemotePanel.h"

#include "halvoui/Fonts.h"
#include "remote/RemotePin.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/QrImage.h"
#include "ui/RemoteAddresses.h"
#include "ui/Theme.h"

namespace cindral
{
namespace
{
    constexpr juce::uint32 clientWindowMs = 4000;

    juce::Font face (halvoui::FontKind kind, float height) { return halvoui::font (kind, height); }

    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Font font,
                   juce::Colour colour, int lines)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (text, area, juce::Justification::topLeft, lines, 1.0f);
    }
} // namespace

RemotePanel::RemotePanel (RemoteServer& serverToShow, juce::PropertiesFile& userSettings, AddressSource source)
    : server (serverToShow), settings (userSettings), addresses (std::move (source))
{
    if (! addresses)
        addresses = [] { return juce::IPAddress::getAllAddresses (false); };

    toggle.setColour (juce::ToggleButton::textColourId, theme::colour::text);
    toggle.setColour (juce::ToggleButton::tickColourId, theme::colour::brass);
    toggle.setToggleState (server.isRunning(), juce::dontSendNotification);
    done.getProperties().set (CindralLookAndFeel::primaryButton, true);

    toggle.onClick = [this] {
        if (onSwitch)
            onSwitch (toggle.getToggleState());
        refresh();
    };
    newPin.onClick = [this] { drawNewPin(); };
    done.onClick = [this] {
        if (onDone)
            onDone();
    };

    addAndMakeVisible (toggle);
    addAndMakeVisible (newPin);
    addAndMakeVisible (done);
    setSize (620, 560);
    refresh();
    startTimer (1000);
}

RemotePanel::~RemotePanel() { stopTimer(); }

void RemotePanel::timerCallback() { refresh(); }

void RemotePanel::drawNewPin()
{
    // From the system's random source: a seeded generator's PIN can be
    // guessed by anyone who can guess when it was drawn.
    const auto pin = drawRemotePin();
    if (pin.isEmpty())
        return;   // the old PIN stays: an empty one would lock every phone out
    server.setPin (pin);
    settings.setValue ("remote.pin", pin);
    repaint();
}

juce::String RemotePanel::clientsText (int count)
{
    if (count <= 0)
        return "No phones yet";
    return juce::String (count) + (count == 1 ? " phone or tablet" : " phones or tablets");
}

void RemotePanel::refresh()
{
    const bool running = server.isRunning();
    toggle.setToggleState (running, juce::dontSendNotification);
    urls = running ? remoteUrls (addresses(), server.getPort()) : juce::StringArray();
    clients = running ? server.countClientsSeenWithin (clientWindowMs) : 0;
    newPin.setEnabled (running);

    const auto first = urls.isEmpty() ? juce::String() : urls[0];
    if (first != lastUrl)
    {
        lastUrl = first;
        qr = qrImage (first);
    }
    repaint();
}

void RemotePanel::paint (juce::Graphics& g)
{
    using namespace theme::colour;
    using halvoui::FontKind;
    g.fillAll (panel);

    auto area = getLocalBounds().reduced (24);
    g.setColour (text);
    g.setFont (face (FontKind::semiBold, 20.0f));
    g.drawText ("Phone & tablet remote", area.removeFromTop (30), juce::Justification::centredLeft, true);
    drawText (g, "Scenes, mutes, levels and Desk only on any phone or tablet, in its web browser. Nothing to install.",
              area.removeFromTop (36), face (FontKind::regular, 13.0f), text2, 2);
    area.removeFromTop (44);

    if (! server.isRunning())
    {
        drawText (g, "The remote is off. Switch it on, then scan the code with the phone's camera.",
                  area.removeFromTop (40), face (FontKind::regular, 14.0f), text3, 2);
        return;
    }

    auto row = area;
    auto left = row.removeFromLeft (juce::jmin (230, row.getWidth()));
    if (qr.isValid())
    {
        auto box = left.withHeight (juce::jmin (230, left.getHeight()));
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (box.toFloat(), 10.0f);
        g.drawImageWithin (qr, box.getX() + 10, box.getY() + 10, box.getWidth() - 20, box.getHeight() - 20,
                           juce::RectanglePlacement::centred);
    }
    else
    {
        drawText (g, "This computer isn't on a network. Connect it to the same Wi-Fi as the phones.",
                  left.withHeight (juce::jmin (80, left.getHeight())), face (FontKind::regular, 13.0f), amber, 4);
    }
    row.removeFromLeft (24);

    auto item = [&] (const juce::String& label, const juce::String& value, juce::Font font, juce::Colour colour, int height) {
        g.setColour (text3);
        theme::drawTracked (g, label, row.removeFromTop (16).toFloat(), face (FontKind::semiBold, 10.5f), 0.14f,
                            juce::Justification::centredLeft);
        drawText (g, value, row.removeFromTop (height), font, colour, 3);
        row.removeFromTop (12);
    };
    item ("PIN", server.getPin(), face (FontKind::medium, 34.0f), brassHi, 44);
    item ("OR TYPE THIS IN THE BROWSER", urls.isEmpty() ? "-" : urls.joinIntoString ("\n"),
          face (FontKind::medium, 14.0f), text, juce::jmax (22, 20 * urls.size()));
    item ("CONNECTED", clientsText (clients), face (FontKind::medium, 15.0f), clients > 0 ? greenText : text2, 22);

    drawText (g, "Phones must be on the same Wi-Fi as this computer.",
              row.removeFromTop (54), face (FontKind::regular, 12.5f), text3, 3);
}

void RemotePanel::resized()
{
    const int w = getWidth();
    toggle.setBounds (24, 94, juce::jmin (200, w - 48), 30);
    auto buttons = getLocalBounds().removeFromBottom (64).reduced (0, 14);
    done.setBounds (w - 24 - 100, buttons.getY(), 100, buttons.getHeight());
    newPin.setBounds (24, buttons.getY(), juce::jmin (110, w - 48), buttons.getHeight());
}
} // namespace cindral
