/*
 * Runs the side panel that describes the selected channel at the top and controls Main L/R below
 * it. refresh() reads the engine, stores the texts and rows that paint() needs and brings the
 * controls in line without notifying them, so that reading never writes back. User input goes the
 * other way: the fader, the typed level and the effects switch write to the engine, while the
 * other buttons call callbacks that may be empty. resized() computes the areas that painting and
 * right-clicks share, so it must run before either is of use, and again when Main turns on or off.
 */
#include "ui/MasterPanel.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/BusHears.h"
#include "ui/ChainReadout.h"
#include "ui/StripParts.h"
#include "ui/Theme.h"

#include <cmath>

namespace cindral
{
namespace colour = theme::colour;
using halvoui::FontKind;

using strip::setTextIfChanged;

namespace
{
void setAlphaIfChanged (juce::Component& c, float alpha)
{
    if (c.getAlpha() != alpha)
        c.setAlpha (alpha);
}
} // namespace

MasterPanel::MasterPanel (AudioEngine& e, MixerActions& actions) : engine (e)
{
    // Keeps the painted panel in an image, so paint() runs again just for areas that were
    // invalidated by a repaint.
    setBufferedToImage (true);

    setUpFader (fader);
    fader.setTooltip ("Main L/R level. Double-click for 0 dB.");
    fader.setValue (engine.masterDb.load(), juce::dontSendNotification);
    // Writes the level first and then reads it back for the label, so the label shows what the
    // engine holds and not what the slider asked for.
    fader.onValueChange = [this]
    {
        settings::setLevel (engine.masterDb, (float) fader.getValue());
        levelLabel.setText (theme::formatDb (engine.masterDb.load()), juce::dontSendNotification);
    };
    addAndMakeVisible (fader);

    for (auto* m : { &meterLeft, &meterRight })
    {
        m->background = colour::panel;
        addAndMakeVisible (*m);
    }

    levelLabel.setText (theme::formatDb (engine.masterDb.load()), juce::dontSendNotification);
    levelLabel.setTooltip ("Click to type the main level in dB");
    // A typed level takes the same path as a fader move. The notification must be synchronous:
    // onValueChange then has stored the level before the label is written below. Text that does
    // not parse leaves the level alone, and the label falls back to the engine's value.
    levelLabel.onEdit = [this] (const juce::String& text)
    {
        float db = 0.0f;
        if (parseDb (text, db))
            fader.setValue (juce::jlimit (settings::lowestLevelDb, settings::highestLevelDb, db), juce::sendNotificationSync);
        levelLabel.setText (theme::formatDb (engine.masterDb.load()), juce::dontSendNotification);
        return true;
    };
    addAndMakeVisible (levelLabel);

    outputButton.setTooltip ("Choose which outputs Main L/R plays from");
    outputButton.onClick = [this] { if (onMainOutputs) onMainOutputs(); };
    inputButton.setTooltip ("What Main L/R hears: the channels sent to it (mixing here), a pair of interface inputs (the desk's main mix, to process and send back) or nothing");
    inputButton.onClick = [this] { if (onMainInputs) onMainInputs(); };
    fxButton.setTooltip ("Turn all master effects on or off");
    fxButton.setClickingTogglesState (true);
    // JUCE flips the toggle before it calls onClick, so the state read here is already the new
    // one. Toggled on means effects on, hence the negation. refresh() then updates the button text
    // and the slots.
    fxButton.onClick = [this]
    {
        settings::setEffectsOff (engine.mainBus.chain, ! fxButton.getToggleState());
        refresh();
    };
    audioButton.setTooltip ("Audio settings: the interface, its sample rate and buffer");
    audioButton.onClick = [this] { if (onAudioSettings) onAudioSettings(); };
    pluginsButton.onClick = [this] { if (onPlugins) onPlugins(); };
    routingButton.setTooltip ("Routing in one place: every channel's input and where it goes, and what each interface output carries");
    routingButton.onClick = [this] { if (onRouting) onRouting(); };
    for (auto* b : { &outputButton, &inputButton, &fxButton, &audioButton, &pluginsButton, &routingButton })
        addAndMakeVisible (*b);

    for (int s = 0; s < 10; ++s)
        addAndMakeVisible (slots.add (new InsertSlotView (chainid::mainBus, s, actions)));

    addChildComponent (menuAnchor);
    // The catcher is added last and spans the whole panel, so it lies above the other children.
    // Points that a slot claims, and points outside both the main and the header area, are passed
    // through.
    catcher.passThrough = [this] (juce::Point<int> p)
    {
        return strip::slotClaims (slots, p) || (! mainArea.contains (p) && ! headerArea.contains (p));
    };
    catcher.onRightClick = [this] (const juce::MouseEvent& ev)
    {
        // The invisible 1 by 1 anchor is moved to the click so that the menu has a component to
        // open at. A click in the main area never falls back to the channel menu, even when
        // onMainMenu is empty.
        const auto p = ev.getEventRelativeTo (this).getPosition();
        menuAnchor.setBounds (p.x, p.y, 1, 1);
        if (mainArea.contains (p))
        {
            if (onMainMenu)
                onMainMenu (menuAnchor);
        }
        else if (onChannelMenu)
            onChannelMenu (menuAnchor);
    };
    addAndMakeVisible (catcher);
}

// Builds the line from input, destinations and tap point. A negative input stands for the
// channel's own index. A stereo channel whose inputs are numbered 3 and 4, sent to Main and
// directly to outputs 5 and 6 as a pair, reads "In 3-4 → Main + Out 5-6 · after the fader". With
// no destination the line ends in "nowhere".
juce::String MasterPanel::routingLineFor (AudioEngine& e, int index)
{
    const auto& ch = *e.channels[(size_t) juce::jlimit (0, numChannelRecords - 1, index)];
    const bool stereo = ch.stereo.load();
    juce::String input;
    if (ch.noInput.load())
        input = "No input";
    else
    {
        const int in = ch.input.load() >= 0 ? ch.input.load() : index;
        input = "In " + juce::String (e.getInputNumber (in));
        if (stereo)
            input << "-" << e.getInputNumber (in + 1);
    }
    juce::StringArray destinations;
    const bool toMain = ch.toMain.load();
    const int out = ch.directOut.load();
    if (toMain)
        destinations.add ("Main");
    if (out >= 0)
    {
        auto text = "Out " + juce::String (e.getOutputNumber (out));
        if (leavesAsPair (ch.outWidth.load(), stereo))
            text << "-" << e.getOutputNumber (out + 1);
        destinations.add (text);
    }
    const auto arrow = juce::String::fromUTF8 ("  \xe2\x86\x92  ");
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    auto line = input + arrow + (destinations.isEmpty() ? juce::String ("nowhere") : destinations.joinIntoString (" + "));
    if (out >= 0)
    {
        line << dot << (ch.directOutPre.load() ? "before the fader" : "after the fader");
        if (! toMain)
            line << dot << "not to Main";
    }
    return line;
}

// Must be called again after the engine or the selected channel changes, since the rows and the
// routing line are stored copies. A rate of 1 or less becomes 1 so that the latency divisions stay
// valid.
void MasterPanel::refresh()
{
    const double rawRate = engine.sampleRate.load();
    const double rate = rawRate <= 1.0 ? 1.0 : rawRate;
    refreshRows (rate);
    routingLine = routingLineFor (engine, channel);
    refreshMainButtons();
    refreshMainOff();
    refreshEffectsSwitch();
    for (auto* v : slots)
        v->updateFrom (engine.mainBus.chain, rate);
    refreshFader();
    // The header is drawn from the stored rows and texts, not by child components that repaint
    // themselves, so it needs its own repaint.
    repaint (headerArea.getIntersection (getLocalBounds()));
}

// Lets the worst state win, in the same order as the insert slots: not loaded, worker lost, other
// fault, off. A running plug-in with a load of 0.12, 3 missed chunks and 512 samples at 48000 Hz
// reads "12%  3 missed  10.67 ms".
MasterPanel::Row MasterPanel::rowFor (const SlotReadout& r, bool fxOff, double rate)
{
    Row row { r.name, isOwnMaker (r.manufacturer) ? colour::sage : colour::thirdParty, {} };
    if (! r.loaded)
    {
        row.colour = colour::red;
        row.status = "offline";
    }
    else if (r.faulted && fault::lostItsWorker (r.faultReason))
    {
        row.colour = colour::red;
        row.status = r.faultReason == fault::Reason::sandboxCrashed ? "crashed" : "not responding";
    }
    else if (r.faulted)
    {
        row.colour = colour::amber;
        row.status = "auto-bypassed";
    }
    else if (r.bypassed || fxOff)
    {
        row.colour = halvoui::skin (juce::Colour (0xff3a3d44));
        row.status = "off";
    }
    else
    {
        row.status = juce::String (juce::roundToInt (r.cpuLoad * 100.0f)) + "%";
        // Late now and then is not "not responding": such a plug-in keeps
        // playing, and what it missed (passed dry) stays in sight here,
        // before the latency so that the row's ellipsis never hides it.
        if (r.missedChunks > 0)
            row.status << "  " << r.missedChunks << " missed";
        if (r.latencySamples >= 1)
            row.status << "  " << juce::String (r.latencySamples * 1000.0 / rate, 2) << " ms";
    }
    return row;
}

void MasterPanel::refreshRows (double rate)
{
    const auto& ch = *engine.channels[(size_t) juce::jlimit (0, numChannelRecords - 1, channel)];
    const bool fxOff = ch.chain.fxOff.load();
    rows.clearQuick();
    int latencySamples = 0;
    const int count = slotCount (ch.chain);
    for (int i = 0; i < count; ++i)
    {
        SlotReadout r;
        if (! readSlot (ch.chain, i, r))
            continue;
        if (! fxOff && r.loaded && ! r.bypassed && ! r.faulted)
            latencySamples += r.latencySamples;
        rows.add (rowFor (r, fxOff, rate));
    }

    const double latencyMs = latencySamples * 1000.0 / rate;
    latencyText = juce::String (latencyMs, 2) + " ms";
    // Judges the rounded text and not the raw value, so colour and number agree: 4.996 ms is shown
    // as "5.00 ms" and counts as high.
    latencyHigh = latencyText.getDoubleValue() >= 5.0;
}

void MasterPanel::refreshMainButtons()
{
    auto& main = engine.mainBus;
    const int firstOut = main.outLeft.load();
    setTextIfChanged (outputButton, firstOut < 0 ? juce::String ("None") : describeOutputs (engine, firstOut, main.outRight.load(), true));
    setTextIfChanged (inputButton, busHears (engine, main, hearswords::mainPanel));
}

// Main counts as off when it hears nothing or has no output. The layout is redone only when this
// flips, because the notice then takes or gives back 42 pixels. The fader, meters and label are
// dimmed, not disabled.
void MasterPanel::refreshMainOff()
{
    const bool off = engine.mainBus.input.load() == storedNumber (BusInput::nothing) || engine.mainBus.outLeft.load() < 0;
    if (off != mainOff)
    {
        mainOff = off;
        resized();
    }
    for (juce::Component* c : { (juce::Component*) &fader, (juce::Component*) &meterLeft, (juce::Component*) &meterRight })
        setAlphaIfChanged (*c, mainOff ? 0.3f : 1.0f);
    setAlphaIfChanged (levelLabel, mainOff ? 0.4f : 1.0f);
}

void MasterPanel::refreshEffectsSwitch()
{
    const bool fxOn = ! engine.mainBus.chain.fxOff.load();
    // Set without a notification, since that would run onClick, which writes to the engine and
    // calls refresh() again.
    if (fxButton.getToggleState() != fxOn)
        fxButton.setToggleState (fxOn, juce::dontSendNotification);
    setTextIfChanged (fxButton, fxOn ? "ON" : "OFF");
}

// Follows level changes made elsewhere. The tolerance skips tiny differences between the slider's
// double and the engine's float. As no notification is sent, onValueChange does not run and the
// label has to be set here.
void MasterPanel::refreshFader()
{
    const float level = engine.masterDb.load();
    if (std::abs (fader.getValue() - level) > 0.01)
    {
        fader.setValue (level, juce::dontSendNotification);
        levelLabel.setText (theme::formatDb (level), juce::dontSendNotification);
    }
}

// Carves the panel from the bottom up: buttons, then header and main area from what is left. At a
// height of 800 the buttons take 44 and a gap 14, leaving 742; the header gets 190, its upper
// limit, and the main area 538 after another gap of 14.
void MasterPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    catcher.setBounds (0, 0, W, H);
    auto area = getLocalBounds();
    auto foot = area.removeFromBottom (std::min (44, H));
    const int third = (W - 16) / 3;
    routingButton.setBounds (foot.removeFromLeft (third));
    foot.removeFromLeft (8);
    audioButton.setBounds (foot.removeFromLeft (third + 10));
    foot.removeFromLeft (8);
    pluginsButton.setBounds (foot);
    area.removeFromBottom (std::min (14, area.getHeight()));
    const int h = area.getHeight();
    headerArea = { 0, 0, W, std::min (190, h / 3) };
    area.removeFromTop (headerArea.getHeight());
    area.removeFromTop (std::min (14, area.getHeight()));
    mainArea = area;

    const int Wc = W - 28;
    auto content = mainArea.reduced (14, 0).withTrimmedTop (14);
    content.removeFromTop (24 + 6);
    ioLabelArea = content.removeFromTop (14);
    auto io = content.removeFromTop (28);
    const int half = (Wc - 8) / 2;
    inputButton.setBounds (io.removeFromLeft (half));
    io.removeFromLeft (8);
    outputButton.setBounds (io);
    content.removeFromTop (10);
    if (mainOff)
    {
        noticeArea = content.removeFromTop (34);
        content.removeFromTop (8);
    }
    else
        noticeArea = {};
    auto fxRow = content.removeFromTop (18);
    masterFxArea = fxRow.withWidth (Wc - 36);
    fxButton.setBounds (fxRow.getX() + Wc - 36, fxRow.getY(), 36, 18);
    content.removeFromTop (4);

    // The slots fill two columns, top to bottom and then left to right. Ten slots give r = 5, so
    // slot 7 lands in column 1, row 2, at gridTop + 54. Rows are 24 high with a gap of 3, and the
    // last gap is taken off again below.
    const int n = slots.size(), r = (n + 1) / 2, colW = (Wc - 6) / 2;
    const int gridTop = content.getY();
    for (int i = 0; i < n; ++i)
        slots[i]->setBounds (14 + (i / r) * (colW + 6), gridTop + (i % r) * 27, colW, 24);
    content.removeFromTop (r * 27 - 3);
    content.removeFromTop (14);

    levelLabel.setBounds (content.removeFromBottom (28).withSizeKeepingCentre (110, 28));
    content.removeFromBottom (10);
    // Centres a block 130 wide holding both meters and the fader. The meters leave 15 pixels free
    // above and below; paintMain puts the L and R letters in the lower strip, which needs 14.
    const int meterX = 14 + (Wc - 130) / 2;
    const int meterH = std::max (content.getHeight() - 30, 0);
    meterLeft.setBounds (meterX, content.getY() + 15, 14, meterH);
    meterRight.setBounds (meterX + 22, content.getY() + 15, 14, meterH);
    fader.setBounds (meterX + 70, content.getY() - 6, 46, content.getHeight() + 12);
}

void MasterPanel::paint (juce::Graphics& g)
{
    paintInspector (g);
    paintMain (g);
}

void MasterPanel::paintInspector (juce::Graphics& g)
{
    drawPanel (g, headerArea.toFloat(), 10.0f, colour::panel, false);
    auto box = headerArea.reduced (14);
    const auto& ch = *engine.channels[(size_t) juce::jlimit (0, numChannelRecords - 1, channel)];

    auto first = box.removeFromTop (16);
    g.setColour (juce::Colour (ch.colour));
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) first.getX(), first.getCentreY() - 5.0f, 10.0f, 10.0f), 3.0f);
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    auto heading = "SELECTED" + dot + "IN " + juce::String (channel + 1).paddedLeft ('0', 2);
    if (selectedCount >= 2)
        heading << dot << selectedCount << " LINKED";
    g.setColour (colour::text3);
    theme::drawTracked (g, heading, first.withTrimmedLeft (18).toFloat(),
                        halvoui::font (FontKind::medium, 10.0f), 0.14f, juce::Justification::centredLeft);

    box.removeFromTop (6);
    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 22.0f));
    g.drawFittedText (ch.name, box.removeFromTop (30), juce::Justification::centredLeft, 1);

    if (routingLine.isNotEmpty())
    {
        const bool direct = ch.directOut.load() >= 0 && ! ch.toMain.load();
        g.setColour (direct ? colour::greenText : colour::text2);
        g.setFont (halvoui::font (FontKind::regular, 11.5f));
        g.drawFittedText (routingLine, box.removeFromTop (18), juce::Justification::centredLeft, 1, 0.85f);
    }
    box.removeFromTop (6);
    // Taken from the bottom before the rows are laid out, so the plug-in list cannot run into the
    // latency line.
    auto latencyLine = box.removeFromBottom (18);

    if (rows.isEmpty())
    {
        g.setColour (colour::text3);
        g.setFont (halvoui::font (FontKind::regular, 13.0f));
        g.drawFittedText ("No plugins. Click \"+ Insert\" or drag one here from another strip.",
                          box.withHeight (std::min (36, box.getHeight())), juce::Justification::topLeft, 2);
    }
    else
    {
        // If the rows do not all fit, one place is kept for the "+N more" line. A box 68 high fits
        // 3 rows of 21, so 5 plug-ins give 2 rows and "+3 more". At least one row is drawn even
        // when none fits, and the extra line is left out if under 20 pixels remain.
        const int fit = box.getHeight() / 21;
        const int shown = rows.size() <= fit ? rows.size() : std::max (fit, 2) - 1;
        for (int i = 0; i < shown && i < rows.size(); ++i)
        {
            auto line = box.removeFromTop (21);
            const auto& row = rows.getReference (i);
            g.setColour (row.colour);
            g.fillEllipse (juce::Rectangle<float> ((float) line.getX(), line.getCentreY() - 3.0f, 6.0f, 6.0f));
            g.setColour (colour::pluginTxt);
            g.setFont (halvoui::font (FontKind::regular, 13.0f));
            // The 124 is made up of the 14-pixel indent, the 108-pixel status column and a gap of
            // 2, so a long name cannot reach the status.
            g.drawFittedText (row.name, line.withTrimmedLeft (14).withWidth (std::max (line.getWidth() - 124, 0)),
                              juce::Justification::centredLeft, 1);
            g.setColour (colour::text3);
            g.setFont (halvoui::font (FontKind::medium, 11.0f));
            g.drawText (row.status, line.removeFromRight (108), juce::Justification::centredRight, true);
        }
        if (shown < rows.size() && box.getHeight() >= 20)
        {
            g.setColour (colour::text3);
            g.setFont (halvoui::font (FontKind::regular, 12.5f));
            g.drawText ("+" + juce::String (rows.size() - shown) + " more", box.withTrimmedLeft (14).removeFromTop (21),
                        juce::Justification::centredLeft, true);
        }
    }

    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 12.0f));
    g.drawText ("Chain latency", latencyLine, juce::Justification::centredLeft, false);
    g.setColour (latencyHigh ? colour::amber : colour::greenText);
    g.setFont (halvoui::font (FontKind::medium, 12.0f));
    g.drawText (latencyText, latencyLine, juce::Justification::centredRight, false);
}

void MasterPanel::paintMain (juce::Graphics& g)
{
    drawPanel (g, mainArea.toFloat(), 10.0f, colour::panel, false);
    auto titleRow = mainArea.reduced (18, 0).withTrimmedTop (18).withHeight (std::min (24, mainArea.getHeight()));
    g.setColour (colour::text3);
    theme::drawTracked (g, "MAIN L/R", titleRow.toFloat(), halvoui::font (FontKind::medium, 10.0f), 0.14f,
                        juce::Justification::centredLeft);
    const auto pillFont = halvoui::font (FontKind::semiBold, 10.5f);
    const juce::String pillText = mainOff ? "Off" : "On";
    const float pillW = pillFont.getStringWidthFloat (pillText) + 16.0f;
    const juce::Rectangle<float> pill (titleRow.getRight() - pillW, titleRow.getCentreY() - 9.0f, pillW, 18.0f);
    g.setColour (mainOff ? colour::raised : halvoui::skin (juce::Colour (0xff1d3a2f)));
    g.fillRoundedRectangle (pill, 4.0f);
    g.setColour (mainOff ? colour::text2 : colour::greenText);
    g.setFont (pillFont);
    g.drawText (pillText, pill, juce::Justification::centred, false);

    const auto small = halvoui::font (FontKind::medium, 9.0f);
    // Splits the width as resized() does for the two buttons, so each label stands above its own
    // button. Change both together.
    const int half = (ioLabelArea.getWidth() - 8) / 2;
    g.setColour (colour::text3);
    theme::drawTracked (g, "INPUT", ioLabelArea.withWidth (half).toFloat(), small, 0.12f, juce::Justification::centredLeft);
    theme::drawTracked (g, "OUTPUT", ioLabelArea.withTrimmedLeft (half + 8).toFloat(), small, 0.12f,
                        juce::Justification::centredLeft);

    // The notice area is empty until resized() has run with mainOff set. If Main has neither input
    // nor output, the first text wins.
    if (mainOff && ! noticeArea.isEmpty())
    {
        g.setColour (colour::text2);
        g.setFont (halvoui::font (FontKind::regular, 11.5f));
        g.drawFittedText (engine.mainBus.input.load() == storedNumber (BusInput::nothing)
                              ? "Main is off. To process the desk's main mix, pick the inputs it comes in on and the outputs it goes back on."
                              : "Main has no output. Pick where it goes out.",
                          noticeArea, juce::Justification::centredLeft, 2, 0.9f);
    }
    g.setColour (colour::text3);
    theme::drawTracked (g, "MASTER EFFECTS", masterFxArea.toFloat(), small, 0.12f, juce::Justification::centredLeft);

    g.setFont (small);
    g.drawText ("L", meterLeft.getBounds().withY (meterLeft.getBottom() + 2).withHeight (12), juce::Justification::centred, false);
    g.drawText ("R", meterRight.getBounds().withY (meterRight.getBottom() + 2).withHeight (12), juce::Justification::centred, false);

    // Children paint after their parent, so this box lies behind the level label.
    g.setColour (colour::well);
    g.fillRoundedRectangle (levelLabel.getBounds().toFloat(), 6.0f);
}
} // namespace cindral
