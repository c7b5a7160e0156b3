// What the strips and the main section report (MixerActions), in the smallest
// working form: the selection, spreading a fader move or a switch over the
// selected strips and the mix target. The channel, bus,
// output, focus and sidechain menus are filled in by the mixer actions' own
// work; here they open nothing yet.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/Levels.h"

namespace cindral
{
namespace
{
    // Both ends are hard stops, so a group loses its spacing there: a fader at 8 dB moved up by 5
    // stops at 10, and moving back by 5 leaves it at 5.
    float movedLevel (float db, float deltaDb)
    {
        return juce::jlimit (-60.0f, 10.0f, db + deltaDb);
    }
} // namespace

// A plain click selects one channel, Command toggles one, and Shift takes the range from the
// anchor. Shift leaves the anchor in place: with the anchor at 2, Shift-clicking 6 and then 4 ends
// with 2 to 4.
void MainComponent::selectChannel (int channel, juce::ModifierKeys mods)
{
    const int count = engine.activeChannelCount.load();
    // Turned away before anything changes, so a bad number leaves the old selection as it was.
    if (channel < 0 || channel >= count)
        return;

    if (mods.isShiftDown())
    {
        selectedChannels.clear();
        // The right half of a stereo pair is left out, so a pair counts once in the selection.
        for (int c = std::min (channelAnchor, channel); c <= std::max (channelAnchor, channel); ++c)
            if (! engine.channels[(size_t) c]->pairedRight.load())
                selectedChannels.add (c);
    }
    else if (mods.isCommandDown())
    {
        // A channel is taken out only while another stays, so a Command-click can't empty the
        // selection.
        if (selectedChannels.contains (channel) && selectedChannels.size() > 1)
            selectedChannels.removeValue (channel);
        else
            selectedChannels.add (channel);
        channelAnchor = channel;
    }
    else
    {
        selectedChannels.clear();
        selectedChannels.add (channel);
        channelAnchor = channel;
    }
    // The cursor follows every accepted click, a Shift-click too, where it can part from the
    // anchor.
    channelCursor = channel;
    busesSelectedLast = false;

    for (auto* s : strips)
        s->setSelected (selectedChannels.contains (s->index));
    // The panel shows the anchor, so it stays on the same channel while a range is stretched.
    masterPanel.channel = channelAnchor;
    masterPanel.selectedCount = selectedChannels.size();
    masterPanel.refresh();
    swatches.repaint();
}

bool MainComponent::isChannelSelected (int channel) const
{
    return selectedChannels.contains (channel);
}

// Spreads the new state itself, not a toggle, so a mixed selection ends up all on or all off. A
// switch on an unselected strip stays with that strip.
void MainComponent::channelSwitched (int channel, Switch which, bool on)
{
    if (selectedChannels.contains (channel))
        for (const int c : selectedChannels)
        {
            // The selection can still hold numbers from before the channel count went down.
            if (c == channel || c >= engine.activeChannelCount.load())
                continue;
            auto& ch = *engine.channels[(size_t) c];
            switch (which)
            {
                case Switch::mute: ch.mute.store (on); break;
                case Switch::solo: ch.solo.store (on); break;
                case Switch::arm:  ch.armed.store (on); break;
            }
        }
    for (auto* s : strips)
        s->updateMeter();
}

void MainComponent::channelEdited (int)
{
    masterPanel.refresh();
    repaint();
}

// Spreads the change in dB and not the level, which keeps the balance between the selected strips.
void MainComponent::faderMoved (int channel, float deltaDb)
{
    if (! selectedChannels.contains (channel))
        return;
    for (const int c : selectedChannels)
    {
        if (c == channel || c >= engine.activeChannelCount.load())
            continue;
        auto& ch = *engine.channels[(size_t) c];
        // A negative mixTarget stands for the main mix; otherwise it is the index of the send to
        // change.
        if (mixTarget < 0)
            ch.faderDb.store (movedLevel (ch.faderDb.load(), deltaDb));
        else
            ch.sends[(size_t) mixTarget].store (movedLevel (ch.sends[(size_t) mixTarget].load(), deltaDb));
    }
    for (auto* s : strips)
        if (s->index != channel && selectedChannels.contains (s->index))
            s->refreshFader();
}

// Shift toggles here just as Command does, with no range, and the last selected bus can be taken
// out too.
void MainComponent::selectBus (int bus, juce::ModifierKeys mods)
{
    if (mods.isCommandDown() || mods.isShiftDown())
    {
        if (selectedBuses.contains (bus))
            selectedBuses.removeValue (bus);
        else
            selectedBuses.add (bus);
    }
    else
    {
        selectedBuses.clear();
        selectedBuses.add (bus);
    }
    busAnchor = bus;
    busesSelectedLast = true;
    // Only strips whose state differs are repainted.
    for (auto* b : busStrips)
        if (b->selected != selectedBuses.contains (b->index))
        {
            b->selected = selectedBuses.contains (b->index);
            b->repaint();
        }
}

bool MainComponent::isBusSelected (int bus) const
{
    return selectedBuses.contains (bus);
}

void MainComponent::busFaderMoved (int bus, float deltaDb)
{
    if (! selectedBuses.contains (bus))
        return;
    // A bus number the engine has no bus for gives null and is passed over.
    for (const int b : selectedBuses)
        if (b != bus)
            if (auto* other = engine.auxBus (b))
                other->faderDb.store (movedLevel (other->faderDb.load(), deltaDb));
    for (auto* b : busStrips)
        if (b->index != bus)
            b->refreshFader();
}

// Every bus strip reads the engine again, whichever one was switched.
void MainComponent::busSwitched (int, bool)
{
    for (auto* b : busStrips)
        b->refreshFromEngine();
}

int MainComponent::getMixTarget() const
{
    return mixTarget;
}

void MainComponent::showChannelMenu (int, juce::Component&) {}
void MainComponent::showBusMenu (int, juce::Component&) {}
void MainComponent::showChannelOutputs (int, juce::Component&) {}
void MainComponent::showChannelInputs (int, juce::Component&) {}
void MainComponent::showBusOutputs (int, juce::Component&) {}
void MainComponent::showBusInputs (int, juce::Component&) {}

void MainComponent::stereoToggled (int channel)
{
    if (channel < 0 || channel >= (int) engine.channels.size())
        return;
    juce::String error;
    const bool stereo = ! engine.channels[(size_t) channel]->stereo.load();
    // A refusal without a text shows no message. The strips are rebuilt either way, so they show
    // what the engine holds.
    if (! engine.setChannelStereo (channel, stereo, error) && error.isNotEmpty())
        showError ("Couldn't change the channel", error);
    rebuildStrips();
}

void MainComponent::colourSelection (juce::Colour colour)
{
    // Colours stay within the active channels, like the other changes spread over the selection.
    for (const int c : selectedChannels)
        if (c < engine.activeChannelCount.load())
            engine.channels[(size_t) c]->colour = colour.getARGB();
    refreshAll();
    swatches.repaint();
}

void MainComponent::addChannels (int after, bool stereo, int count)
{
    // The smallest form: more channels at the end; the inputs follow the
    // channel numbers until the channel operations take over.
    juce::ignoreUnused (after);
    const int first = engine.activeChannelCount.load();
    // A stereo entry takes two channels: 10 channels and 2 stereo ones make 14. The total stops at
    // 128.
    const int wanted = juce::jlimit (0, 128, first + count * (stereo ? 2 : 1));
    engine.setChannelCount (wanted);
    // Pairs up the new channels only. With 125 channels and 2 pairs wanted, the count stops at
    // 128: 125 and 126 become a pair, and 127 is left single because it has no partner.
    if (stereo)
        for (int c = first; c + 1 < wanted; c += 2)
        {
            juce::String error;
            engine.setChannelStereo (c, true, error);
        }
    rebuildStrips();
}
} // namespace cindral
