/*
 * Builds a channel strip, lays it out, paints it and turns the user's input into changes of the
 * channel record. A handler writes the record through `settings` and then tells the owner through
 * `actions`; typed values are sent through the slider, so they take the same path as a drag.
 * resized stores the rectangles that paint and paintOverChildren draw from. Its result depends on
 * the stereo flag and the input button's text, so the refresh methods call it after setting these.
 */
#include "ui/ChannelStripView.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "telemetry/Session.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/StripParts.h"
#include "ui/Theme.h"

#include <cmath>

namespace cindral
{
namespace colour = theme::colour;
using halvoui::FontKind;

// The strip keeps references to the engine and the channel record, so both must outlive it.
ChannelStripView::ChannelStripView (AudioEngine& e, int i, MixerActions& a)
    : engine (e), channel (*e.channels[(size_t) juce::jlimit (0, numChannelRecords - 1, i)]), index (i), actions (a)
{
    setOpaque (true);
    setBufferedToImage (true);

    widthButton.setTooltip ("Mono or stereo. Stereo uses this input and the next one as left and right.");
    widthButton.setColour (juce::TextButton::buttonColourId, colour::raised);
    widthButton.setColour (juce::TextButton::textColourOffId, colour::text2);
    widthButton.getProperties().set ("smallFont", true);
    addAndMakeVisible (widthButton);

    inputButton.getProperties().set ("compact", true);
    inputButton.setColour (juce::TextButton::buttonColourId, colour::well);
    addAndMakeVisible (inputButton);

    routeButton.setTooltip ("Where this channel goes: Main L/R or a group, and/or straight to an interface output");
    routeButton.getProperties().set ("compact", true);
    addAndMakeVisible (routeButton);

    focusButton.setTooltip ("Vocal focus (Pondera's Main L/R mix only): Lead (the pastor) on top, the voices next, the band under them");
    focusButton.getProperties().set ("compact", true);
    addAndMakeVisible (focusButton);

    nameLabel.setFont (halvoui::font (FontKind::semiBold, 12.0f));
    nameLabel.setColour (juce::Label::textColourId, colour::text);
    nameLabel.setColour (juce::Label::backgroundWhenEditingColourId, colour::well);
    nameLabel.setColour (juce::Label::textWhenEditingColourId, colour::text);
    nameLabel.setColour (juce::Label::outlineWhenEditingColourId, colour::brass);
    nameLabel.setBorderSize ({ 0, 2, 0, 2 });
    // Only a double-click starts editing, which leaves the single click free for selecting. Losing
    // the focus keeps the typed text.
    nameLabel.setEditable (false, true, false);
    nameLabel.setTooltip ("Click to select (Cmd/Ctrl-click or Shift-click to select several). Double-click to rename. Right-click for routing and colour.");
    // Clicks on the label go to the label and not to the strip behind it. Listening to it brings
    // them to mouseDown; the destructor takes the listener off again.
    nameLabel.addMouseListener (this, false);
    addAndMakeVisible (nameLabel);

    setUpKnob (trim, -24.0, 24.0, 0.1);
    trim.setTooltip ("Trim (digital input gain). Double-click for 0 dB.");
    setUpKnob (pan, -1.0, 1.0, 0.01);
    pan.setColour (juce::Slider::rotarySliderFillColourId, colour::thirdParty);
    pan.setTooltip ("Pan. Double-click to centre.");

    for (auto* v : { &trimValue, &panValue })
    {
        v->setFont (halvoui::font (FontKind::medium, 12.0f));
        v->setColour (juce::Label::textColourId, colour::text);
        v->setBorderSize ({ 0, 0, 0, 0 });
        v->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*v);
    }
    trimValue.setTooltip ("Click to type a trim value in dB");
    panValue.setTooltip ("Click to type a pan value: C, L30, R100");

    setUpFader (fader);
    fader.setTooltip ("Fader. Double-click for 0 dB. Click the number below to type a value. Moves every selected channel together.");
    addAndMakeVisible (fader);
    addAndMakeVisible (meterL);
    // Added hidden; refreshWidth shows it when the channel is stereo.
    addChildComponent (meterR);

    faderValue.setFont (halvoui::font (FontKind::medium, 12.0f));
    faderValue.setColour (juce::Label::textColourId, colour::text);
    faderValue.setBorderSize ({ 0, 0, 0, 0 });
    faderValue.setTooltip ("Click to type a level in dB (e.g. -6, +3, -inf)");
    addAndMakeVisible (faderValue);

    setUpSmallToggle (fxButton, halvoui::skin (juce::Colour (0xff1f5c59)), colour::sage);
    fxButton.setTooltip ("Turn all plugins on this channel on or off");
    setUpSmallToggle (muteButton, colour::red, juce::Colours::white);
    muteButton.setTooltip ("Mute. With several channels selected (Shift- or Cmd/Ctrl-click the strips), one click mutes them all.");
    setUpSmallToggle (soloButton, colour::amber, colour::brassDark);
    soloButton.setTooltip ("Solo (affects the main mix only, never the monitor buses). With several channels selected, one click solos them all.");
    setUpSmallToggle (armButton, colour::red, juce::Colours::white);
    armButton.setTooltip ("Record this channel's input as its own file in a multitrack recording (REC in the top bar). A stereo channel makes one stereo file. With several channels selected, one click arms them all.");
    armButton.getProperties().set ("helpTitle", "Arm for recording");
    for (auto* b : { &fxButton, &muteButton, &soloButton, &armButton })
        addAndMakeVisible (*b);

    for (int s = 0; s < 10; ++s)
        addAndMakeVisible (slots.add (new InsertSlotView (index, s, actions)));

    catcher.passThrough = [this] (juce::Point<int> p) { return strip::slotClaims (slots, p); };
    catcher.onRightClick = [this] (const juce::MouseEvent&) { popupMenu(); };
    // Last of the children to be added, so it lies in front of the others, and resized gives it
    // the whole strip.
    addAndMakeVisible (catcher);

    // The handlers come after the ranges are set, so the setup can't write to the record. The
    // refresh then fills the controls from it.
    wireControls();
    refreshFromEngine();
}

ChannelStripView::~ChannelStripView()
{
    nameLabel.removeMouseListener (this);
}

// Meant for ranges centred on zero: a double-click returns to 0, and the property marks the knob
// as bipolar for the look-and-feel. Dragging through the full range takes 220 pixels.
void ChannelStripView::setUpKnob (juce::Slider& knob, double low, double high, double interval)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (low, high, interval);
    knob.setDoubleClickReturnValue (true, 0.0);
    knob.setMouseDragSensitivity (220);
    knob.getProperties().set (CindralLookAndFeel::bipolarKnob, true);
    addAndMakeVisible (knob);
}

void ChannelStripView::wireControls()
{
    nameLabel.onTextChange = [this]
    {
        auto name = nameLabel.getText().trim();
        // A blank name gets a default, "Input 5" for index 4. The label is then set silently, so
        // this handler isn't entered again.
        if (name.isEmpty())
            name = "Input " + juce::String (index + 1);
        channel.name = name;
        nameLabel.setText (name, juce::dontSendNotification);
        actions.channelEdited (index);
    };
    trim.onValueChange = [this] { settings::setTrim (channel, (float) trim.getValue()); updateReadouts(); };
    pan.onValueChange = [this] { settings::setPan (channel, (float) pan.getValue()); updateReadouts(); };
    fader.onValueChange = [this]
    {
        const auto v = (float) fader.getValue();
        // The target is asked for at every move, because the same fader writes a send while a bus
        // is the target and the channel's own level otherwise.
        const int t = actions.getMixTarget();
        if (juce::isPositiveAndBelow (t, numAuxBuses))
            settings::setSend (channel, t, v);
        else
            settings::setFader (channel, v);
        // Going from -10 to -7 dB reports +3, which lets the owner move the other selected
        // channels by the same step. lastFaderDb is stored before the report, so whatever the
        // owner does there already finds the new level.
        const float delta = v - lastFaderDb;
        lastFaderDb = v;
        updateReadouts();
        actions.faderMoved (index, delta);
    };
    fxButton.onClick = [this]
    {
        // The button is lit while effects are on, so the flag is its opposite. It has to be
        // written before the latency compensation is updated, so that the update can see it.
        settings::setEffectsOff (channel.chain, ! fxButton.getToggleState());
        engine.updateLatencyCompensation();
        refreshInserts();
        actions.channelEdited (index);
    };
    muteButton.onClick = [this] { switchClicked (muteButton, MixerActions::Switch::mute); };
    soloButton.onClick = [this] { switchClicked (soloButton, MixerActions::Switch::solo); };
    armButton.onClick = [this] { switchClicked (armButton, MixerActions::Switch::arm); };
    // The owner rebuilds the strips here, deleting this one: nothing may follow.
    widthButton.onClick = [this] { actions.stereoToggled (index); };
    inputButton.onClick = [this] { actions.showChannelInputs (index, inputButton); };
    routeButton.onClick = [this] { actions.showChannelOutputs (index, routeButton); };
    focusButton.onClick = [this] { actions.showFocusMenu (index, focusButton); };

    trimValue.onEdit = [this] (const juce::String& text)
    {
        float db = 0.0f;
        // The synchronous notification stores the value before updateReadouts reads it. Typing 40
        // gives 24 dB; text that doesn't parse changes nothing, and the label goes back to the
        // value in force.
        if (parseDb (text, db))
            trim.setValue (juce::jlimit (-24.0f, 24.0f, db), juce::sendNotificationSync);
        updateReadouts();
        return true;
    };
    faderValue.onEdit = [this] (const juce::String& text)
    {
        float db = 0.0f;
        if (parseDb (text, db))
            fader.setValue (juce::jlimit (settings::lowestLevelDb, settings::highestLevelDb, db), juce::sendNotificationSync);
        updateReadouts();
        return true;
    };
    panValue.onEdit = [this] (const juce::String& text)
    {
        float p = 0.0f;
        // parsePan has already limited the value to -1 to 1.
        if (parsePan (text, p))
            pan.setValue (p, juce::sendNotificationSync);
        updateReadouts();
        return true;
    };
}

// The button has toggled itself before this runs, so its state is the new one. The record is
// written before channelSwitched, so the owner finds this channel up to date when it deals with
// the others selected.
void ChannelStripView::switchClicked (juce::TextButton& button, MixerActions::Switch which)
{
    const bool on = button.getToggleState();
    switch (which)
    {
        case MixerActions::Switch::mute: settings::setMute (channel, on); break;
        case MixerActions::Switch::solo: settings::setSolo (channel, on); break;
        case MixerActions::Switch::arm:
            settings::setArmed (channel, on);
            // Only switching on is counted, not switching off.
            if (on)
                halvo::telemetry::Session::get().count ("channel_arm");
            break;
    }
    actions.channelSwitched (index, which, on);
}

void ChannelStripView::popupMenu()
{
    // A right-click on a channel that is already selected keeps the whole selection; any other
    // channel is selected first, as by a click without modifiers.
    if (! actions.isChannelSelected (index))
        actions.selectChannel (index, juce::ModifierKeys());
    actions.showChannelMenu (index, nameLabel);
}

// "L30" and "-30" both give -0.3, "R100" gives 1, and "150" is limited to 1. When the result is
// false, `out` is left untouched.
bool ChannelStripView::parsePan (const juce::String& typed, float& out)
{
    // The Unicode minus sign is accepted as well as the plain hyphen.
    auto t = typed.trim().toUpperCase().replace (juce::String::charToString ((juce::juce_wchar) 0x2212), "-");
    if (t.isEmpty())
        return false;
    if (t == "C" || t == "0")
    {
        out = 0.0f;
        return true;
    }
    float sign = 1.0f;
    if (t.startsWith ("L") || t.startsWith ("R"))
    {
        sign = t.startsWith ("L") ? -1.0f : 1.0f;
        t = t.substring (1);
    }
    // A space after the letter isn't accepted, so "L 30" is refused.
    if (t.isEmpty() || ! t.containsOnly ("+-0123456789."))
        return false;
    out = juce::jlimit (-1.0f, 1.0f, (float) (t.getDoubleValue() * sign / 100.0));
    return true;
}

juce::String ChannelStripView::panText (float p)
{
    // Rounds to whole percent: -0.3 gives "L30", while 0.004 rounds to 0 and gives "C".
    const int n = (int) std::nearbyint (p * 100.0f);
    if (n == 0)
        return "C";
    return (n < 0 ? "L" : "R") + juce::String (std::abs (n));
}

//==============================================================================
void ChannelStripView::resized()
{
    // Room is taken from both ends: header, inserts and knobs from the top, buttons, switches and
    // the value row from the bottom. The fader gets what is left between them.
    const int W = getWidth(), H = getHeight();
    const int w = std::max (W - 16, 0);
    catcher.setBounds (0, 0, W, H);
    headerArea = { 8, 8, w, std::min (std::max (H - 16, 0), 46) };
    nameLabel.setBounds (13, 17, std::max (W - 38, 0), 16);

    const auto small = halvoui::font (FontKind::medium, 9.5f);
    // Both header buttons are as wide as their text plus 8. This one ends 5 short of the header's
    // right edge, and the input button gets at most what then remains, less a gap of 3.
    const int widthW = std::min ((int) std::ceil (small.getStringWidthFloat (channel.stereo.load() ? "STEREO" : "MONO")) + 8, w - 10);
    widthButton.setBounds (8 + 5 + (w - 10) - widthW, 35, widthW, 14);
    const int inputW = std::min ((int) std::ceil (small.getStringWidthFloat (inputButton.getButtonText())) + 8,
                                 std::max (w - 10 - widthW - 3, 0));
    inputButton.setBounds (13, 35, inputW, 14);

    auto area = juce::Rectangle<int> (8, headerArea.getBottom(), w, std::max (H - 8 - headerArea.getBottom(), 0));
    strip::layOutInserts (area, w, pluginsCaption, fxButton, slots, slotRows);
    // This 5, the 58 for the knobs and the 6 after them make the 69 that BusStripView skips.
    // Change them there too, or the faders no longer line up.
    area.removeFromTop (5);
    auto knobs = area.removeFromTop (58);
    const int A = w / 2;
    // When less than 32 is left for the row, the knobs keep their size and move up by half the
    // shortfall: with 20 left, top is 6 higher.
    const int k = std::min (knobs.getHeight(), 32);
    const int top = knobs.getY() - (32 - k) / 2;
    trim.setBounds (8 + (A - 32) / 2, top, 32, 32);
    pan.setBounds (8 + A + (w - A - 32) / 2, top, 32, 32);
    trimCaption = { 8, top + k + 2, A, 12 };
    panCaption = { 8 + A, top + k + 2, w - A, 12 };
    trimValue.setBounds (8, top + k + 13, A, 14);
    panValue.setBounds (8 + A, top + k + 13, w - A, 14);
    area.removeFromTop (6);

    auto foot = area.removeFromBottom (20);
    // Two fifths of the row, but at least 40 if there is room: with w = 84, two fifths are 33, so
    // the focus button gets 40 and the route button 41 after the gap.
    const int f = std::min (w, std::max (40, 2 * w / 5));
    focusButton.setBounds (8, foot.getY(), f, foot.getHeight());
    const int gap = std::min (w - f, 3);
    routeButton.setBounds (8 + f + gap, foot.getY(), std::max (w - f - gap, 0), foot.getHeight());
    area.removeFromBottom (5);
    auto switches = area.removeFromBottom (30);
    // The remainder of the division goes to the arm button: with w = 84, mute and solo get 25 each
    // and arm gets 84 - 58 = 26.
    const int sw = (w - 8) / 3;
    muteButton.setBounds (8, switches.getY(), sw, switches.getHeight());
    soloButton.setBounds (8 + sw + 4, switches.getY(), sw, switches.getHeight());
    armButton.setBounds (8 + 2 * (sw + 4), switches.getY(), std::max (w - 2 * (sw + 4), 0), switches.getHeight());
    area.removeFromBottom (6);
    valueRow = area.removeFromBottom (26).withX (8).withWidth (w);
    faderValue.setBounds (valueRow);

    faderArea = area.withTrimmedBottom (std::min (8, area.getHeight()));
    const int fTop = faderArea.getY(), h = faderArea.getHeight();
    scaleArea = { 8, fTop, 20, h };
    meterColumn = { 8 + 20 + 4, fTop, 8, h };
    // The fader reaches 6 beyond its area at both ends, while the meters stay 15 inside it.
    // BusStripView uses the same offsets.
    fader.setBounds (meterColumn.getRight() + 2, fTop - 6, 40, h + 12);
    const int mh = std::max (h - 30, 0);
    // Two meters of 3 with a gap of 2 fill the column of 8; a single one is 6 wide and inset by 1.
    if (channel.stereo.load())
    {
        meterL.setBounds (meterColumn.getX(), fTop + 15, 3, mh);
        meterR.setBounds (meterColumn.getX() + 5, fTop + 15, 3, mh);
    }
    else
        meterL.setBounds (meterColumn.getX() + 1, fTop + 15, 6, mh);
    // paintOverChildren centres the desk-mix band on this zone, so the band covers the scale as
    // well as the fader.
    faderZone = scaleArea.isEmpty() ? fader.getBounds() : fader.getBounds().getUnion (scaleArea);
}

//==============================================================================
void ChannelStripView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto white = halvoui::skin (juce::Colours::white);
    strip::paintBody (g, bounds, selected);

    const auto header = headerArea.toFloat();
    g.setColour (colour::well);
    g.fillRoundedRectangle (header, 7.0f);
    g.setColour (white.withAlpha ((juce::uint8) 0x0d));
    g.drawRoundedRectangle (header.reduced (0.5f), 7.0f, 1.0f);
    {
        // The clip keeps the colour bands inside the header's rounded corners, and the saved state
        // lifts it at the end of this block.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path shape;
        shape.addRoundedRectangle (header, 7.0f);
        g.reduceClipRegion (shape);
        // withAlpha replaces the alpha in the stored colour, so the three bands keep their set
        // strengths whatever alpha the channel's colour has.
        const juce::Colour c (channel.colour);
        g.setColour (c.withAlpha ((juce::uint8) 0x21));
        g.fillRect (header);
        g.setColour (c.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (header.withHeight (11.0f));
        g.setColour (c.withAlpha ((juce::uint8) 0xff));
        g.fillRect (header.withHeight (5.0f));
    }

    if (channel.recallSafe.load())
    {
        // The padlock starts at W - 24, and the name label ends at W - 25, so the two don't
        // overlap.
        const float left = header.getRight() - 16.0f, top = header.getY() + 11.0f;
        juce::Path shackle;
        shackle.addCentredArc (left + 4.5f, top + 4.0f, 2.8f, 3.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                               juce::MathConstants<float>::halfPi, true);
        g.setColour (colour::brass);
        g.strokePath (shackle, juce::PathStrokeType (1.4f));
        g.fillRoundedRectangle (left, top + 4.5f, 9.0f, 6.5f, 1.5f);
    }

    const auto caption = halvoui::font (FontKind::medium, 9.0f);
    g.setColour (colour::text3);
    theme::drawTracked (g, "TRIM", trimCaption.toFloat(), caption, 0.12f, juce::Justification::centredTop);
    theme::drawTracked (g, "PAN", panCaption.toFloat(), caption, 0.12f, juce::Justification::centredTop);
    theme::drawTracked (g, "PLUGINS", pluginsCaption.toFloat(), caption, 0.12f, juce::Justification::centredLeft);

    g.setFont (caption);
    const std::pair<float, const char*> marks[] { { 10.0f, "+10" }, { 0.0f, "0" }, { -10.0f, "-10" },
                                                  { -20.0f, "-20" }, { -40.0f, "-40" }, { -60.0f, nullptr } };
    for (const auto& [db, label] : marks)
    {
        // The position counts from the fader's own top, so the fader's y is added. Asking the
        // slider keeps the marks right for any height or scale.
        const auto y = (float) fader.getY() + fader.getPositionOfValue (db);
        const auto text = label != nullptr ? juce::String (label) : juce::String::fromUTF8 ("\xe2\x88\x92\xe2\x88\x9e");
        g.drawText (text, juce::Rectangle<float> ((float) scaleArea.getX() - 4.0f, y - 6.0f, (float) scaleArea.getWidth() + 4.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }

    strip::paintValueRow (g, valueRow);
}

void ChannelStripView::paintOverChildren (juce::Graphics& g)
{
    // Drawn here and not in paint, because the button is a child and would cover the bar. A
    // negative level means that there is no bar.
    if (recordLevel >= 0.0f && ! armButton.getBounds().isEmpty())
    {
        // The recorder's own level of the armed input, along the arm button's foot.
        const auto foot = armButton.getBounds().toFloat().reduced (3.0f, 0.0f);
        const auto bar = foot.withTop (foot.getBottom() - 3.0f);
        const auto db = recordLevel > 0.0f ? juce::Decibels::gainToDecibels (recordLevel) : -100.0f;
        g.setColour (colour::line);
        g.fillRect (bar);
        g.setColour (recordClip ? colour::red : colour::green);
        g.fillRect (bar.withWidth (bar.getWidth() * (float) juce::jlimit (0.0, 1.0, theme::meterPos (db))));
    }

    // deskMixes is set by refreshFader only when the channel has a direct output, which is why the
    // band can name one.
    if (! deskMixes || faderZone.isEmpty())
        return;
    const auto zone = faderZone.toFloat();
    const auto band = zone.withSizeKeepingCentre (zone.getWidth(), 34.0f);
    g.setColour (colour::strip.withAlpha ((juce::uint8) 0xf5));
    g.fillRect (band);
    g.setColour (colour::line);
    g.fillRect (band.withHeight (1.0f));
    g.fillRect (band.withTrimmedTop (band.getHeight() - 1.0f));
    g.setColour (colour::text2);
    theme::drawTracked (g, "DESK MIX", { band.getX(), band.getY() + 3.0f, band.getWidth(), 18.0f },
                        halvoui::font (FontKind::semiBold, 9.0f), 0.12f, juce::Justification::centred);
    g.setColour (colour::greenText);
    g.setFont (halvoui::font (FontKind::regular, 9.5f));
    g.drawText ("back on out " + juce::String (engine.getOutputNumber (channel.directOut.load())),
                juce::Rectangle<float> (band.getX(), band.getY() + 17.0f, band.getWidth(), 13.0f),
                juce::Justification::centred, false);
}

//==============================================================================
void ChannelStripView::mouseDown (const juce::MouseEvent& e)
{
    // Events come from the strip itself or, through the listener, from the label. The label's
    // events carry its own coordinates, so they are converted before the test against headerArea.
    const bool fromLabel = e.eventComponent == &nameLabel;
    if (e.mods.isPopupMenu() && (fromLabel || headerArea.contains (e.getEventRelativeTo (this).getPosition())))
    {
        popupMenu();
        return;
    }
    if (e.eventComponent != this && ! fromLabel)
        return;
    // A right-click on the strip outside the header also ends up here and selects with its
    // modifiers, without opening the menu.
    actions.selectChannel (index, e.mods);
}
} // namespace cindral
