// The strips' everyday controls as the main window carries them: which
// channels and buses are selected, a fader move or a switch spread over the
// selection, and stereo linking. The strips have written their own channel
// or bus before they report; this only spreads the change and shows it.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "telemetry/Session.h"
#include "ui/main/ChannelSelection.h"

#include <cmath>

namespace cindral
{
namespace
{
    // Keeps the selection of channels and buses and spreads one strip's change over the rest of
    // it. A click or key goes to mixSelection, which holds the selected set, and a helper here
    // then brings the strips and the master panel into line. A fader move or switch arrives after
    // the reporting strip has written its own value, so the loops leave that one out and edit the
    // others in the engine before refreshing their strips. Nothing is spread unless the reporting
    // strip is itself selected along with at least one other.
    BusStripView* busStripOf (MainComponent& main, int bus)
    {
        for (auto* b : main.getBusStrips())
            if (b->index == bus)
                return b;
        return nullptr;
    }

    /** Shows the channel selection: strips, inspector, swatches. */
    void showChannelSelection (MainComponent& main)
    {
        const auto& chosen = main.selection();
        for (auto* s : main.getStrips())
            s->setSelected (chosen.isChannelSelected (s->index));
        // The master panel shows one channel, the anchor, and the count tells it how many are
        // selected with it; both must be set before refresh().
        main.getMasterPanel().channel = chosen.channelAnchor();
        main.getMasterPanel().selectedCount = chosen.channels().size();
        main.getMasterPanel().refresh();
        main.getSwatches().repaint();
    }

    void showBusSelection (MainComponent& main)
    {
        const auto& selected = main.selection().buses();
        // Only strips whose state really changes are repainted.
        for (auto* b : main.getBusStrips())
            if (b->selected != selected.contains (b->index))
            {
                b->selected = selected.contains (b->index);
                b->repaint();
            }
    }

    // Lists channel numbers in strip order, so a position in this array is also a position in the
    // strips.
    juce::Array<int> stripChannels (const MainComponent& main)
    {
        juce::Array<int> channels;
        for (auto* s : main.getStrips())
            channels.add (s->index);
        return channels;
    }

    juce::Array<int> stripBuses (const MainComponent& main)
    {
        juce::Array<int> buses;
        for (auto* b : main.getBusStrips())
            buses.add (b->index);
        return buses;
    }
} // namespace

// Returns null when the channel has no strip, which callers must check.
ChannelStripView* MainComponent::channelStrip (int channel) const
{
    for (auto* s : strips)
        if (s->index == channel)
            return s;
    return nullptr;
}

void MainComponent::selectChannel (int channel, juce::ModifierKeys mods)
{
    if (channel < 0 || channel >= engine.activeChannelCount.load())
        return;
    // Shift and Command or Ctrl are passed as two separate flags. On macOS Command and Ctrl are
    // different keys, and either one counts.
    mixSelection.clickChannel (channel, mods.isShiftDown(), mods.isCommandDown() || mods.isCtrlDown());
    showChannelSelection (*this);
}

bool MainComponent::isChannelSelected (int channel) const
{
    return mixSelection.isChannelSelected (channel);
}

void MainComponent::channelEdited (int)
{
    masterPanel.refresh();
    repaint();
}

// Spreads the distance moved, not the resulting level, so the selected channels keep their
// balance: if channel 3 moves by -2 dB with 5 and 7 selected, those two are each moved by -2 dB as
// well. A zero or non-finite distance is dropped before it can reach a level.
void MainComponent::faderMoved (int channel, float deltaDb)
{
    const auto& selectedChannels = mixSelection.channels();
    if (deltaDb == 0.0f || ! std::isfinite (deltaDb) || selectedChannels.size() < 2 || ! selectedChannels.contains (channel))
        return;
    const int mixTarget = mixSelection.mixTarget();
    for (const int c : selectedChannels)
    {
        // The lookup gives null for the moved channel, which already has its new level, and a
        // channel without a strip is skipped before the engine's array is indexed.
        auto* strip = c != channel ? channelStrip (c) : nullptr;
        if (strip == nullptr)
            continue;
        auto& ch = *engine.channels[(size_t) c];
        // The faders show either the main mix or one bus's sends. A target from 0 to numAuxBuses -
        // 1 moves the send to that bus; anything else moves the channel's own fader.
        if (mixTarget < 0 || mixTarget >= numAuxBuses)
            settings::moveLevel (ch.faderDb, deltaDb);
        else
            settings::moveLevel (ch.sends[(size_t) mixTarget], deltaDb);
        strip->refreshFader();
    }
}

// Copies the new state instead of toggling each channel, so a mixed selection ends up alike: if
// one of three is already muted, muting another leaves all three muted.
void MainComponent::channelSwitched (int channel, Switch which, bool on)
{
    const auto& selectedChannels = mixSelection.channels();
    if (selectedChannels.size() < 2 || ! selectedChannels.contains (channel))
        return;
    for (const int c : selectedChannels)
    {
        // Channels beyond the active count are left alone, even if the selection still holds them.
        if (c == channel || c < 0 || c >= engine.activeChannelCount.load())
            continue;
        auto& ch = *engine.channels[(size_t) c];
        switch (which)
        {
            case Switch::mute: settings::setMute (ch, on); break;
            case Switch::solo: settings::setSolo (ch, on); break;
            case Switch::arm:  settings::setArmed (ch, on); break;
        }
        // The engine value is set whether or not the channel has a strip; only the buttons need
        // one.
        if (auto* strip = channelStrip (c))
        {
            // Without notification: the buttons must not report the spread again.
            strip->muteButton.setToggleState (ch.mute.load(), juce::dontSendNotification);
            strip->soloButton.setToggleState (ch.solo.load(), juce::dontSendNotification);
            strip->armButton.setToggleState (ch.armed.load(), juce::dontSendNotification);
        }
    }
}

int MainComponent::getMixTarget() const
{
    return mixSelection.mixTarget();
}

void MainComponent::selectBus (int bus, juce::ModifierKeys mods)
{
    mixSelection.clickBus (stripBuses (*this), bus, mods.isShiftDown(), mods.isCommandDown() || mods.isCtrlDown());
    showBusSelection (*this);
}

bool MainComponent::isBusSelected (int bus) const
{
    return mixSelection.isBusSelected (bus);
}

// Follows the same rules as faderMoved, but always moves the bus's own fader, whatever the mix
// target is.
void MainComponent::busFaderMoved (int bus, float deltaDb)
{
    const auto& selectedBuses = mixSelection.buses();
    if (deltaDb == 0.0f || ! std::isfinite (deltaDb) || selectedBuses.size() < 2 || ! selectedBuses.contains (bus))
        return;
    for (const int b : selectedBuses)
    {
        auto* other = b != bus ? engine.auxBus (b) : nullptr;
        if (other == nullptr)
            continue;
        settings::moveLevel (other->faderDb, deltaDb);
        if (auto* strip = busStripOf (*this, b))
            strip->refreshFader();
    }
}

// The flag says which switch was used, not its new state: true for mute, false for the effects
// switch.
void MainComponent::busSwitched (int bus, bool mute)
{
    const auto& selectedBuses = mixSelection.buses();
    auto* switched = engine.auxBus (bus);
    if (switched == nullptr || selectedBuses.size() < 2 || ! selectedBuses.contains (bus))
        return;
    // The strip has already written its bus, so the new state is read back from the engine and
    // copied to the others.
    const bool on = mute ? switched->mute.load() : switched->chain.fxOff.load();
    for (const int b : selectedBuses)
    {
        auto* other = b != bus ? engine.auxBus (b) : nullptr;
        if (other == nullptr)
            continue;
        settings::setSwitch (mute ? other->mute : other->chain.fxOff, on);
        if (auto* strip = busStripOf (*this, b))
            strip->refreshFromEngine();
    }
    // One update after the loop covers all the buses changed in it.
    engine.updateLatencyCompensation();
}

// Turns the link on or off according to the engine's present state. The bound is the number of
// channel records, not the active count used when selecting.
void MainComponent::stereoToggled (int channel)
{
    if (channel < 0 || channel >= numChannelRecords)
        return;
    auto& ch = *engine.channels[(size_t) channel];
    const bool stereo = ! ch.stereo.load();

    // The change restarts the chain's plug-ins: their editors would outlive them.
    ownedWindows.closeAllOf (ch.chain);

    juce::String error;
    if (! engine.setChannelStereo (channel, stereo, error))
    {
        // When the engine refuses, the direct out and the strips are left as they were.
        effects->showMessage ("Can't make " + ch.name + " stereo", error);
        return;
    }
    if (stereo)
        halvo::telemetry::Session::get().count ("channel_stereo");

    const int out = ch.directOut.load();
    if (out >= 0 && leavesAsPair (ch.outWidth.load(), ch.stereo.load()))
    {
        // A pair starts on an even index, counted from 0, so the lowest bit is cleared: output 5
        // becomes 4, and 4 stays 4. The second half must exist too: with 9 outputs, output 8 would
        // need 9, so the direct out is switched off instead.
        const int pairStart = out & ~1;
        settings::setDirectOut (ch, pairStart + 1 < engine.numOutputs.load() ? pairStart : storedNumber (DirectOut::none));
    }
    rebuildStrips();
}

void MainComponent::moveSelection (int step, bool extend)
{
    // The step is worked out on a copy; if the cursor can't move, the selection is left untouched
    // and nothing is redrawn.
    auto state = mixSelection.channelsAndMarks();
    const auto channels = stripChannels (*this);
    if (! selection::moveCursor (state, channels, step, extend))
        return;
    mixSelection.setChannels (std::move (state));
    showChannelSelection (*this);

    if (auto* strip = strips[channels.indexOf (state.cursor)])
    {
        const auto view = stripViewport.getViewPosition();
        // Only the horizontal position is worked out anew, from the strip's edges and the visible
        // width; the vertical one is passed back unchanged.
        const int x = selection::scrollToShow (view.x, stripViewport.getViewWidth(), strip->getX(), strip->getRight());
        stripViewport.setViewPosition (x, view.y);
    }
}

void MainComponent::selectAllChannels()
{
    // Starting from the present state keeps its marks, and only the selected set is replaced, with
    // the channels that have a strip.
    auto state = mixSelection.channelsAndMarks();
    state.selected.clear();
    for (const int c : stripChannels (*this))
        state.selected.add (c);
    mixSelection.setChannels (std::move (state));
    showChannelSelection (*this);
}

void MainComponent::selectAllBuses()
{
    mixSelection.selectAllBuses (stripBuses (*this));
    showBusSelection (*this);
}

// Replaces the selection with the strips of exactly this colour; channels without a strip aren't
// considered.
void MainComponent::selectSameColour (juce::Colour colour)
{
    juce::Array<int> sameColour;
    for (auto* s : strips)
        if (juce::Colour (engine.channels[(size_t) s->index]->colour) == colour)
            sameColour.add (s->index);
    mixSelection.selectOnly (sameColour);
    showChannelSelection (*this);
}

std::vector<int> MainComponent::selectedBusesWith (int bus) const
{
    return mixSelection.busesWith (bus);
}
} // namespace cindral
