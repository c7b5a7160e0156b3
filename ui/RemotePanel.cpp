/*
 * Shows the state of the phone remote and lets the user switch it and change its PIN. refresh() is
 * the centre: the constructor, the timer and a click on the toggle call it, and it copies the
 * server's state into the fields that paint() draws. The running state and the PIN are also read
 * from the server while painting. layout() places the painted parts and resized() the real
 * buttons, so their numbers have to agree.
 */
#include "ui/RemotePanel.h"

#include "halvoui/Fonts.h"
#include "remote/RemotePin.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/QrImage.h"
#include "ui/RemoteAddresses.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace cindral
{
namespace
{
    // A phone counts as connected if the server saw it within this time. With a refresh each
    // second, one that goes away leaves the count after about five seconds at most.
    constexpr juce::uint32 clientWindowMs = 4000;

    juce::Font face (halvoui::FontKind kind, float height) { return halvoui::font (kind, height); }

    /** Wrapped at spaces only, so that "Wi-Fi" stays on one line. */
    void drawText (juce::Graphics& g, const juce::String& text, RemotePanel::TextBox box, juce::Font font,
                   juce::Colour colour)
    {
        textfit::drawWrapped (g, text, box.area, font, colour, box.maxLines);
    }
} // namespace

RemotePanel::RemotePanel (RemoteServer& serverToShow, juce::PropertiesFile& userSettings, AddressSource source)
    : server (serverToShow), settings (userSettings), addresses (std::move (source))
{
    // Fills in an empty source, so that refresh() can call it without a check. The false leaves
    // IPv6 out.
    if (! addresses)
        addresses = [] { return juce::IPAddress::getAllAddresses (false); };

    toggle.setColour (juce::ToggleButton::textColourId, theme::colour::text);
    toggle.setColour (juce::ToggleButton::tickColourId, theme::colour::brass);
    toggle.setToggleState (server.isRunning(), juce::dontSendNotification);
    done.getProperties().set (CindralLookAndFeel::primaryButton, true);

    toggle.onClick = [this] {
        if (onSwitch)
            onSwitch (toggle.getToggleState());
        // The click has already flipped the toggle. Reading the server again puts it back if the
        // switch didn't take effect.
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
    // Fills the fields before the first paint; the timer's first tick is a second away.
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
    // paint() takes the PIN from the server, so the server gets it before the repaint; the
    // settings hold the same value.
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
    // Set silently: a notification would run onClick, and so call onSwitch for a change the user
    // didn't make.
    toggle.setToggleState (running, juce::dontSendNotification);
    // The addresses are asked for on each refresh, so a change of network shows without reopening
    // the panel.
    urls = running ? remoteUrls (addresses(), server.getPort()) : juce::StringArray();
    clients = running ? server.countClientsSeenWithin (clientWindowMs) : 0;
    newPin.setEnabled (running);

    const auto first = urls.isEmpty() ? juce::String() : urls[0];
    // Encoding is done only when the first URL changes, not every second. When the last URL goes,
    // the empty text gives a null image, and paint() shows the no-network text instead.
    if (first != lastUrl)
    {
        lastUrl = first;
        qr = qrImage (first);
    }
    repaint();
}

const char* const RemotePanel::subtitleText =
    "Scenes, mutes, levels and Desk only on any phone or tablet, in its web browser. Nothing to install.";
const char* const RemotePanel::offText = "The remote is off. Switch it on, then scan the code with the phone's camera.";
const char* const RemotePanel::noNetworkText =
    "This computer isn't on a network. Connect it to the same Wi-Fi as the phones.";
const char* const RemotePanel::hintText = "Phones must be on the same Wi-Fi as this computer.";

RemotePanel::Layout RemotePanel::layout (juce::Rectangle<int> size, bool running, bool hasQr, int addressCount)
{
    Layout out;
    auto area = size.withZeroOrigin().reduced (24);
    out.title = { area.removeFromTop (30), 1 };
    out.subtitle = { area.removeFromTop (36), 2 };
    area.removeFromTop (44);   // the toggle sits here
    if (! running)
    {
        out.offText = { area.removeFromTop (40), 2 };
        // The remaining boxes stay empty; paint() returns at the same point and doesn't use them.
        return out;
    }

    auto left = area.removeFromLeft (juce::jmin (230, area.getWidth()));
    if (hasQr)
        out.qrBox = left.withHeight (juce::jmin (230, left.getHeight()));
    else
        out.noNetwork = { left.withHeight (juce::jmin (80, left.getHeight())), 4 };
    area.removeFromLeft (24);

    // The address row takes 20 pixels an address but at least 22: none or one gives 22, three give
    // 60, and what follows moves down.
    const int valueHeights[] = { 44, juce::jmax (22, 20 * addressCount), 22 };
    for (int i = 0; i < 3; ++i)
    {
        out.labels[i] = area.removeFromTop (16);
        out.values[i] = { area.removeFromTop (valueHeights[i]), 3 };
        area.removeFromTop (12);
    }
    out.hint = { area.removeFromTop (54), 3 };
    return out;
}

void RemotePanel::paint (juce::Graphics& g)
{
    using namespace theme::colour;
    using halvoui::FontKind;
    g.fillAll (panel);

    const bool running = server.isRunning();
    // Both layout() and the branches below use this one reading of running, so the boxes match
    // what is drawn even if the server stops meanwhile.
    const auto parts = layout (getLocalBounds(), running, qr.isValid(), urls.size());
    g.setColour (text);
    g.setFont (face (FontKind::semiBold, 20.0f));
    g.drawText ("Phone & tablet remote", parts.title.area, juce::Justification::centredLeft, true);
    drawText (g, subtitleText, parts.subtitle, face (FontKind::regular, 13.0f), text2);

    if (! running)
    {
        drawText (g, offText, parts.offText, face (FontKind::regular, 14.0f), text3);
        return;
    }

    if (qr.isValid())
    {
        const auto box = parts.qrBox;
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (box.toFloat(), 10.0f);
        // The 230-pixel white box leaves 210 for the code, which is scaled to fit with its
        // proportions kept: a 25-module code is an image of 232 pixels and shrinks a little.
        g.drawImageWithin (qr, box.getX() + 10, box.getY() + 10, box.getWidth() - 20, box.getHeight() - 20,
                           juce::RectanglePlacement::centred);
    }
    else
    {
        drawText (g, noNetworkText, parts.noNetwork, face (FontKind::regular, 13.0f), amber);
    }

    // These four arrays and the rows of layout() share one index, so a row added or moved in one
    // must change in all.
    const juce::String labels[] = { "PIN", "OR TYPE THIS IN THE BROWSER", "CONNECTED" };
    const juce::String values[] = { server.getPin(), urls.isEmpty() ? "-" : urls.joinIntoString ("\n"), clientsText (clients) };
    const juce::Font fonts[] = { face (FontKind::medium, 34.0f), face (FontKind::medium, 14.0f), face (FontKind::medium, 15.0f) };
    const juce::Colour colours[] = { brassHi, text, clients > 0 ? greenText : text2 };
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (text3);
        theme::drawTracked (g, labels[i], parts.labels[i].toFloat(), face (FontKind::semiBold, 10.5f), 0.14f,
                            juce::Justification::centredLeft);
        drawText (g, values[i], parts.values[i], fonts[i], colours[i]);
    }
    drawText (g, hintText, parts.hint, face (FontKind::regular, 12.5f), text3);
}

void RemotePanel::resized()
{
    const int w = getWidth();
    // Must stay in the strip that layout() skips: it starts at 24 + 30 + 36 = 90 and is 44 high,
    // and the toggle takes 94 to 124.
    toggle.setBounds (24, 94, juce::jmin (200, w - 48), 30);
    // In a panel 560 high the buttons run from 510 to 546.
    auto buttons = getLocalBounds().removeFromBottom (64).reduced (0, 14);
    done.setBounds (w - 24 - 100, buttons.getY(), 100, buttons.getHeight());
    newPin.setBounds (24, buttons.getY(), juce::jmin (110, w - 48), buttons.getHeight());
}
} // namespace cindral
