/*
 * Brings a channel strip's controls in line with the channel record, the engine and the current
 * mix target. refreshFromEngine runs the separate refreshes one after the other, while updateMeter
 * is the short path: it takes the peaks and touches the focus button and switches only where they
 * changed. The fader stands for either the channel's own level or its send to one bus, so
 * refreshFader settles mixTarget first, then deskMixes, and only then the readouts that depend on
 * them.
 */
#include "ui/ChannelStripView.h"

#include "engine/AudioEngine.h"
#include "engine/CrowdModes.h"
#include "engine/FocusRoles.h"
#include "halvoui/Skin.h"
#include "ui/ChainReadout.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/StripParts.h"
#include "ui/Theme.h"

#include <cmath>

namespace cindral
{
namespace colour = theme::colour;

namespace
{
using strip::setTextIfChanged;
using strip::setToggleIfChanged;

juce::String twoDigits (int n)
{
    return n < 10 ? "0" + juce::String (n) : juce::String (n);
}

/** The focus button's word for a role while focus is on. */
const char* buttonText (focus::Role role)
{
    switch (role)
    {
        case focus::Role::lead:       return "LEAD";
        case focus::Role::voice:      return "VOX";
        case focus::Role::instrument: return "INST";
        case focus::Role::neverDips:  return "OFF";
        default:                      return "OTHER";
    }
}
} // namespace

void ChannelStripView::refreshFromEngine()
{
    // Makes refreshFocusButton write its text and colour again at the next updateMeter, even if
    // the state is the same.
    focusKey = -1;
    refreshWidth();
    refreshInput();
    refreshRoute();
    // A refresh must not overwrite a name that is being typed.
    if (! nameLabel.isBeingEdited())
        nameLabel.setText (channel.name, juce::dontSendNotification);
    trim.setValue (channel.trimDb.load(), juce::dontSendNotification);
    pan.setValue (channel.pan.load(), juce::dontSendNotification);
    muteButton.setToggleState (channel.mute.load(), juce::dontSendNotification);
    soloButton.setToggleState (channel.solo.load(), juce::dontSendNotification);
    armButton.setToggleState (channel.armed.load(), juce::dontSendNotification);
    refreshFader();
    refreshInserts();
    repaint();
}

void ChannelStripView::refreshWidth()
{
    const bool stereo = channel.stereo.load();
    setTextIfChanged (widthButton, stereo ? "STEREO" : "MONO");
    widthButton.setTooltip (stereo ? "Stereo: this channel uses two inputs as left and right. Click for mono."
                                   : "Mono. Click to make this channel stereo (it pairs with the next input).");
    widthButton.setColour (juce::TextButton::buttonColourId, stereo ? halvoui::skin (juce::Colour (0xff3a2e12)) : colour::raised);
    widthButton.setColour (juce::TextButton::textColourOffId, stereo ? colour::brassHi : colour::text2);
    meterR.setVisible (stereo);
    // The width button's size and the meters' layout both depend on the stereo flag.
    resized();
}

void ChannelStripView::refreshInput()
{
    const bool stereo = channel.stereo.load();
    const int chosen = channel.input.load();
    // A negative choice means automatic: the channel then listens to the input that has its own
    // index.
    const int e = chosen >= 0 ? chosen : index;
    juce::String text;
    if (channel.noInput.load())
    {
        text = "NO IN";
        inputButton.setColour (juce::TextButton::textColourOffId, colour::text3);
        inputButton.setTooltip ("No input: this channel hears nothing. Its plug-ins, name and routing stay. Click to give it an input again.");
    }
    else
    {
        // Only the first number is padded, so a pair reads like "IN 03-4".
        text = "IN " + twoDigits (engine.getInputNumber (e));
        if (stereo)
            text << "-" << engine.getInputNumber (e + 1);
        const int inputs = engine.numInputs.load();
        // A stereo channel needs its second input as well. With 8 inputs and e = 7, e + 1 = 8 is
        // out of range, so the button turns amber although the left input exists.
        if ((stereo ? e + 1 : e) < inputs)
        {
            inputButton.setColour (juce::TextButton::textColourOffId, chosen >= 0 ? colour::brassHi : colour::text2);
            inputButton.setTooltip (chosen >= 0 ? "This channel listens to a chosen input. Click to change it, or set it back to automatic."
                                                : "This channel's input (automatic). Click to choose another one; several channels can share an input.");
        }
        else
        {
            inputButton.setColour (juce::TextButton::textColourOffId, colour::amber);
            inputButton.setTooltip ("Your interface has " + juce::String (inputs)
                                    + " inputs, so this channel has no input yet. Click to choose one, or add inputs on the interface (for Dante: Dante Controller / Dante Virtual Soundcard).");
        }
    }
    setTextIfChanged (inputButton, text);
    // The input button is as wide as its text, so a new text needs a new layout.
    resized();
}

void ChannelStripView::refreshRoute()
{
    const bool stereo = channel.stereo.load();
    const bool toMain = channel.toMain.load();
    const int d = channel.directOut.load();
    juce::String o;
    if (d >= 0)
    {
        // Pairs start on an even index: d = 5 names indices 4 and 5, which getOutputNumber then
        // turns into the numbers shown. The suffix appears only when the output's width differs
        // from the channel's.
        const bool outStereo = leavesAsPair (channel.outWidth.load(), stereo);
        o = outStereo ? juce::String (engine.getOutputNumber (d & ~1)) + "-" + juce::String (engine.getOutputNumber (d | 1))
                      : juce::String (engine.getOutputNumber (d));
        if (outStereo != stereo)
            o << (outStereo ? " st" : " mono");
    }
    juce::String destination = "Main";
    // The group's name is used only while that bus is active and still a group; otherwise the text
    // falls back to "Main".
    if (const auto place = auxPlace (channel.group.load()))
        if (auto* bus = engine.auxBus (*place); bus != nullptr && bus->active.load() && bus->group.load())
            destination = bus->name.toUpperCase();

    const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92 ");
    juce::String text;
    if (toMain && d >= 0)
        text = arrow + destination + " + " + o;
    else if (toMain)
        text = arrow + destination;
    else if (d >= 0)
        text = arrow + "Out " + o;
    else
        text = "No output";
    setTextIfChanged (routeButton, text);
    routeButton.setColour (juce::TextButton::textColourOffId,
                           toMain ? colour::text : d < 0 ? colour::amber : colour::greenText);
}

// True when the channel leaves only by a direct output taken before the fader, and no active
// post-fader bus gets a send above -59.5 dB. A mix target rules it out, because the fader then
// sets a send. It reads mixTarget, so that must be up to date.
bool ChannelStripView::computeDeskMixes() const
{
    if (mixTarget >= 0 || index > 127 || channel.toMain.load() || channel.directOut.load() < 0 || ! channel.directOutPre.load())
        return false;
    for (int b = 0; b < numAuxBuses; ++b)
        if (auto* bus = engine.auxBuses[(size_t) b].get(); bus != nullptr && bus->active.load()
            && ! bus->preFader.load() && channel.sends[(size_t) b].load() > -59.5f)
            return false;
    return true;
}

void ChannelStripView::refreshFader()
{
    // A target outside the aux buses counts as none and is stored as -1; the fader then shows the
    // channel's own level.
    mixTarget = actions.getMixTarget();
    const bool send = juce::isPositiveAndBelow (mixTarget, numAuxBuses);
    if (! send)
        mixTarget = -1;
    lastFaderDb = send ? channel.sends[(size_t) mixTarget].load() : channel.faderDb.load();
    fader.setValue (lastFaderDb, juce::dontSendNotification);
    fader.getProperties().set (CindralLookAndFeel::sendMode, send);
    faderValue.setColour (juce::Label::textColourId, send ? colour::brassHi : colour::text);

    const bool d = computeDeskMixes();
    // The controls and tooltip are touched only when the state flips. deskMixes has to be stored
    // before updateReadouts, which shows "Desk" in place of a level.
    if (d != deskMixes)
    {
        deskMixes = d;
        for (juce::Component* c : { (juce::Component*) &fader, (juce::Component*) &pan, (juce::Component*) &panValue,
                                    (juce::Component*) &faderValue })
        {
            c->setEnabled (! d);
            c->setAlpha (d ? 0.3f : 1.0f);
        }
        fader.setTooltip (d ? "The desk mixes this channel: it goes back on its own output before this fader, so the fader and pan do nothing here. Trim and plug-ins still work."
                            : "Fader. Double-click for 0 dB. Click the number below to type a value.");
        repaint();
    }
    updateReadouts();
    fader.repaint();
    repaint (valueRow.expanded (0, 14).getIntersection (getLocalBounds()));
}

void ChannelStripView::updateReadouts()
{
    // Each label is skipped while it is being edited, so a refresh or a fader move can't wipe
    // half-typed text.
    if (! faderValue.isBeingEdited())
    {
        const int t = actions.getMixTarget();
        const float v = juce::isPositiveAndBelow (t, numAuxBuses) ? channel.sends[(size_t) t].load() : channel.faderDb.load();
        faderValue.setText (deskMixes ? juce::String ("Desk") : theme::formatDb (v), juce::dontSendNotification);
    }
    if (! trimValue.isBeingEdited())
        trimValue.setText (theme::formatDb (channel.trimDb.load()), juce::dontSendNotification);
    if (! panValue.isBeingEdited())
        panValue.setText (panText (channel.pan.load()), juce::dontSendNotification);
}

void ChannelStripView::refreshInserts()
{
    if (strip::refreshInserts (channel.chain, engine.sampleRate.load(), fxButton, slots, insertCount))
        repaint();
}

void ChannelStripView::refreshFocusButton()
{
    const auto role = channel.focusRole.load();
    juce::String text;
    juce::Colour c;
    int key, key2;
    if (role == focus::Role::crowd)
    {
        const int gain = juce::roundToInt (engine.crowdGainShown.load (std::memory_order_relaxed));
        const int mode = engine.crowdMode.load();
        text = mode == storedNumber (CrowdMode::up) ? "CROWD UP" : mode == storedNumber (CrowdMode::hold) ? "CROWD HOLD" : "CROWD";
        // Whole dB only, so a gain that rounds to 0 adds no number. A negative number brings its
        // own sign; only the plus has to be added.
        if (gain != 0)
            text << " " << (gain > 0 ? "+" : "") << gain;
        const bool detecting = mode == storedNumber (CrowdMode::follow) && engine.crowdKeyOpen.load (std::memory_order_relaxed);
        c = detecting ? colour::amber : colour::green;
        key = static_cast<int> (role) + 16 * mode + (detecting ? 8 : 0);
        key2 = gain;
    }
    else
    {
        const bool on = engine.focusOn.load();
        const juce::String roleText = on ? juce::String (buttonText (role)) : juce::String ("OFF");
        const int dip = on ? juce::roundToInt (channel.focusDipDb.load (std::memory_order_relaxed)) : 0;
        text = roleText;
        if (dip > 0)
            text << " -" << dip;
        // "KEY" needs more than this channel's setting: some active channel must have the crowd
        // role. Right halves of pairs are skipped, and the search stops at the first match.
        bool keysCrowd = false;
        if (channel.keysCrowd())
            for (int i = 0; i < engine.activeChannelCount.load() && ! keysCrowd; ++i)
                keysCrowd = ! engine.channels[(size_t) i]->pairedRight.load() && engine.channels[(size_t) i]->focusRole.load() == focus::Role::crowd;
        if (keysCrowd)
            text << juce::String::fromUTF8 (" \xc2\xb7 KEY");
        // The lead stays brass even while it dips; other roles turn amber once the dip rounds to 1
        // dB or more.
        c = ! on ? colour::text3 : role == focus::Role::lead ? colour::brass : dip > 0 ? colour::amber : colour::text2;
        key = static_cast<int> (role) + (keysCrowd ? 64 : 0) + (on ? 128 : 0);
        key2 = dip;
    }
    // The two keys hold what the text and colour are built from, so equal keys mean there is
    // nothing to redraw. Add any new ingredient to a key, or its changes won't show.
    if (key == focusKey && key2 == focusKey2)
        return;
    focusKey = key;
    focusKey2 = key2;
    focusButton.setButtonText (text);
    focusButton.setColour (juce::TextButton::textColourOffId, c);
}

void ChannelStripView::updateMeter()
{
    refreshFocusButton();
    // The exchange takes the peak and clears it in one step, so a peak stored in between isn't
    // lost. The right peak is cleared in mono too, or an old one would show once the channel
    // turned stereo.
    meterL.pushLevel (channel.peakLeft.exchange (0.0f));
    const float right = channel.peakRight.exchange (0.0f);
    if (meterR.isVisible())
        meterR.pushLevel (right);
    setToggleIfChanged (muteButton, channel.mute.load());
    setToggleIfChanged (soloButton, channel.solo.load());
    setToggleIfChanged (armButton, channel.armed.load());
}

// A negative peak hides the bar and is stored as -1. Otherwise the level falls by at most a fifth
// per call: after 1.0, two calls with a peak of 0 give 0.8 and 0.64.
void ChannelStripView::showRecordLevel (float peak, bool clipped)
{
    // Falls like the strip meters' first stage, so that a short peak stays readable.
    const float level = peak < 0.0f ? -1.0f : std::max (juce::jlimit (0.0f, 1.0f, peak), recordLevel * 0.8f);
    const bool moved = (level < 0.0f) != (recordLevel < 0.0f) || std::abs (level - recordLevel) > 0.002f;
    if (! moved && clipped == recordClip)
        return;
    recordLevel = level;
    recordClip = clipped;
    // Only the foot of the arm button, where paintOverChildren draws the bar, has to be painted
    // again.
    repaint (armButton.getBounds().withTrimmedTop (std::max (armButton.getHeight() - 4, 0)).expanded (0, 2));
}

void ChannelStripView::setSelected (bool s)
{
    if (s == selected)
        return;
    selected = s;
    const auto bg = s ? colour::stripSel : colour::strip;
    // The meters have a background of their own, which must change with the strip's.
    for (auto* m : { &meterL, &meterR })
        if (m->background != bg)
        {
            m->background = bg;
            m->repaint();
        }
    repaint();
}
} // namespace cindral
