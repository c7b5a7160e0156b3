/*
 * Ties one aux bus's record to its controls on screen. A user's change goes from a control's
 * handler into the record and then out through `actions`; changes made elsewhere arrive when the
 * owner calls a refresh method, which sets fader and mute without notification so that nothing is
 * written back or reported twice. The fader's handler and refreshFader share lastFaderDb, the
 * level from which the next reported step is measured. paint draws from the rectangles that
 * resized stores.
 */
#include "ui/BusStripView.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/BusHears.h"
#include "ui/ChainReadout.h"
#include "ui/ChannelStripView.h"
#include "ui/StripParts.h"
#include "ui/Theme.h"

namespace cindral
{
namespace colour = theme::colour;
using halvoui::FontKind;

// The strip keeps references to the engine and the bus record, so both must outlive it. The
// handlers are already in place when refreshFromEngine runs at the end.
BusStripView::BusStripView (AudioEngine& e, int b, MixerActions& a)
    : engine (e), bus (*e.auxBuses[(size_t) juce::jlimit (0, numAuxBuses - 1, b)]), index (b), actions (a)
{
    // Opaque means that paint has to cover the whole area. The strip is also cached as an image,
    // so a change in what paint reads shows only after a repaint().
    setOpaque (true);
    setBufferedToImage (true);

    setUpFader (fader);
    fader.setTooltip ("Bus level. Double-click for 0 dB. Moves every selected bus together.");
    addAndMakeVisible (fader);
    faderValue.setFont (halvoui::font (FontKind::medium, 12.0f));
    faderValue.setColour (juce::Label::textColourId, colour::text);
    faderValue.setBorderSize ({ 0, 0, 0, 0 });
    addAndMakeVisible (faderValue);
    addAndMakeVisible (meterL);
    addAndMakeVisible (meterR);

    setUpSmallToggle (fxButton, halvoui::skin (juce::Colour (0xff1f5c59)), colour::sage);
    addAndMakeVisible (fxButton);
    setUpSmallToggle (muteButton, colour::red, juce::Colours::white);
    addAndMakeVisible (muteButton);
    outButton.setTooltip ("Which interface output(s) this bus goes out of");
    outButton.getProperties().set ("compact", true);
    addAndMakeVisible (outButton);
    inButton.setTooltip ("What this bus hears: the channels sent to it, nothing, or interface inputs no channel uses");
    inButton.getProperties().set ("compact", true);
    addAndMakeVisible (inButton);

    for (int s = 0; s < 10; ++s)
        addAndMakeVisible (slots.add (new InsertSlotView (chainid::forAuxBus (index), s, actions)));

    // Added after the other children, so it lies in front of them, over the whole strip.
    catcher.passThrough = [this] (juce::Point<int> p) { return strip::slotClaims (slots, p); };
    catcher.onRightClick = [this] (const juce::MouseEvent&) { popupMenu(); };
    addAndMakeVisible (catcher);

    fader.onValueChange = [this]
    {
        const auto v = (float) fader.getValue();
        settings::setFader (bus, v);
        faderValue.setText (theme::formatDb (v), juce::dontSendNotification);
        // Going from -6 to -4 dB reports +2, so the owner can move other selected buses by the
        // same step.
        const float delta = v - lastFaderDb;
        lastFaderDb = v;
        actions.busFaderMoved (index, delta);
    };
    faderValue.onEdit = [this] (const juce::String& text)
    {
        float db = 0.0f;
        // Sent synchronously, so the handler above has stored the level before the label is
        // rewritten from the record. Text that doesn't parse leaves the level alone, and the label
        // shows that level again.
        if (parseDb (text, db))
            fader.setValue (juce::jlimit (settings::lowestLevelDb, settings::highestLevelDb, db), juce::sendNotificationSync);
        faderValue.setText (theme::formatDb (bus.faderDb.load()), juce::dontSendNotification);
        return true;
    };
    fxButton.onClick = [this]
    {
        // The button is lit while effects are on, but the record stores the opposite.
        settings::setEffectsOff (bus.chain, ! fxButton.getToggleState());
        refreshInserts();
        actions.busSwitched (index, false);
    };
    muteButton.onClick = [this]
    {
        settings::setMute (bus, muteButton.getToggleState());
        actions.busSwitched (index, true);
    };
    outButton.onClick = [this] { actions.showBusOutputs (index, outButton); };
    inButton.onClick = [this] { actions.showBusInputs (index, inButton); };

    refreshFromEngine();
}

// A group is shown as going to Main, so it counts as routed even without an output of its own. Any
// other bus with a negative left output reads "No out" and sets `routed` to false, which turns the
// button amber.
juce::String BusStripView::outputText (AudioEngine& e, const Bus& b, bool& routed)
{
    const int left = b.outLeft.load();
    const auto o = describeOutputs (e, left, b.outRight.load(), b.stereo.load());
    const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92 ");
    routed = true;
    if (b.group.load())
        return arrow + (left < 0 ? juce::String ("Main") : "Main + " + o);
    if (left < 0)
    {
        routed = false;
        return "No out";
    }
    return arrow + o;
}

void BusStripView::refreshFromEngine()
{
    refreshFader();
    muteButton.setToggleState (bus.mute.load(), juce::dontSendNotification);

    bool routed = true;
    const auto out = outputText (engine, bus, routed);
    outButton.setColour (juce::TextButton::textColourOffId, routed ? colour::text : colour::amber);
    if (outButton.getButtonText() != out)
        outButton.setButtonText (out);

    // Amber marks a bus that hears nothing, the plain text colour the usual sends, and brass a
    // device input.
    const int n = bus.input.load();
    inButton.setColour (juce::TextButton::textColourOffId, n == storedNumber (BusInput::nothing) ? colour::amber
                                                           : n == storedNumber (BusInput::sends) ? colour::text : colour::brassHi);
    const auto in = busHears (engine, bus, hearswords::strip);
    if (inButton.getButtonText() != in)
        inButton.setButtonText (in);

    refreshInserts();
    repaint();
}

void BusStripView::refreshFader()
{
    // lastFaderDb has to follow the record. If the level went from -6 to -10 dB elsewhere and this
    // were skipped, the next drag to -9 would report -3 instead of +1.
    lastFaderDb = bus.faderDb.load();
    fader.setValue (lastFaderDb, juce::dontSendNotification);
    faderValue.setText (theme::formatDb (lastFaderDb), juce::dontSendNotification);
}

void BusStripView::refreshInserts()
{
    if (strip::refreshInserts (bus.chain, engine.sampleRate.load(), fxButton, slots, insertCount))
        repaint();
}

void BusStripView::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = std::max (W - 16, 0);
    catcher.setBounds (0, 0, W, H);
    headerArea = { 8, 8, w, std::min (std::max (H - 16, 0), 46) };

    auto area = juce::Rectangle<int> (8, headerArea.getBottom(), w, std::max (H - 8 - headerArea.getBottom(), 0));
    strip::layOutInserts (area, w, pluginsCaption, fxButton, slots, ChannelStripView::slotRows);
    // The channel strip's knob row takes 5 + 58 + 6 = 69. With equal heights below it, this keeps
    // the faders of both strips level, so change the two layouts together.
    area.removeFromTop (69);

    auto io = area.removeFromBottom (20);
    // In a strip 100 wide, w is 84: the In button gets 40, the gap 4, and the Out button starts at
    // 52 with the other 40.
    const int c = std::min (w, w / 2 - 2);
    inButton.setBounds (8, io.getY(), std::max (c, 0), io.getHeight());
    const int gap = std::min (w - c, 4);
    outButton.setBounds (8 + c + gap, io.getY(), std::max (w - c - gap, 0), io.getHeight());
    area.removeFromBottom (5);
    muteButton.setBounds (area.removeFromBottom (30).withX (8).withWidth (w));
    area.removeFromBottom (6);
    valueRow = area.removeFromBottom (26).withX (8).withWidth (w);
    faderValue.setBounds (valueRow);

    faderArea = area.withTrimmedBottom (std::min (8, area.getHeight()));
    const int top = faderArea.getY(), h = faderArea.getHeight(), mh = std::max (h - 30, 0);
    int x = 8 + 12;
    meterL.setBounds (x, top + 15, 6, mh);
    x += 6 + 3;
    meterR.setBounds (x, top + 15, 6, mh);
    x += 6 + 6;
    fader.setBounds (x, top - 6, 40, h + 12);
}

void BusStripView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Both flags mark the body, but only `selected` adds the outline, and only `isTarget`
    // brightens the header's border.
    const bool marked = isTarget || selected;
    strip::paintBody (g, bounds, marked);
    if (selected)
    {
        g.setColour (colour::brass.withAlpha ((juce::uint8) 0xe6));
        g.drawRoundedRectangle (bounds.reduced (1.0f), 11.0f, 2.0f);
    }

    const auto header = headerArea.toFloat();
    g.setColour (colour::well);
    g.fillRoundedRectangle (header, 7.0f);
    g.setColour (colour::brass.withAlpha ((juce::uint8) (isTarget ? 0xcc : 0x59)));
    g.drawRoundedRectangle (header.reduced (0.5f), 7.0f, 1.0f);

    const int textW = std::max (headerArea.getWidth() - 14, 0);
    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 12.0f));
    g.drawFittedText (bus.name, { headerArea.getX() + 7, headerArea.getY() + 9, textW, 16 },
                      juce::Justification::centredLeft, 1, 0.8f);
    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::medium, 10.0f));
    const auto kind = bus.group.load() ? juce::String ("GROUP")
                                       : juce::String (bus.stereo.load() ? "ST " : "MONO ") + (bus.preFader.load() ? "PRE" : "POST");
    g.drawText (kind, juce::Rectangle<int> (headerArea.getX() + 7, headerArea.getY() + 27, textW, 12),
                juce::Justification::centredLeft, false);

    theme::drawTracked (g, "PLUGINS", pluginsCaption.toFloat(), halvoui::font (FontKind::medium, 9.0f), 0.12f,
                        juce::Justification::centredLeft);

    strip::paintValueRow (g, valueRow);
}

void BusStripView::popupMenu()
{
    // A right-click on a bus that is already selected keeps the selection as it is, so the menu
    // can open on several buses.
    if (! actions.isBusSelected (index))
        actions.selectBus (index, juce::ModifierKeys());
    actions.showBusMenu (index, *this);
}

void BusStripView::mouseDown (const juce::MouseEvent& e)
{
    const bool popup = e.mods.isPopupMenu();
    if (headerArea.contains (e.getPosition()) && popup)
    {
        popupMenu();
        return;
    }
    if (! popup)
        actions.selectBus (index, e.mods);
}
} // namespace cindral
