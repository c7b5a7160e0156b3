// The channel menu and what stands behind its colour and group items:
// colouring the selection, selecting by colour, colouring every channel by
// its name, and making a new group.

#include "ui/main/MainComponent.h"
#include "ui/main/ChannelSelection.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "model/ChannelColours.h"
#include "telemetry/Session.h"
#include "ui/main/ChannelMenu.h"

#include <algorithm>

namespace cindral
{
namespace
{
    /** Gives a channel a colour, and its hidden right half with it. */
    void paintChannel (AudioEngine& engine, int channel, juce::Colour colour)
    {
        engine.channels[(size_t) channel]->colour = colour.getARGB();
        // A stereo channel takes two neighbouring records, so colouring channel 4 also colours 5.
        // The range test comes first because the last record has no neighbour to read or write.
        if (channel < numChannelRecords - 1 && engine.channels[(size_t) channel]->stereo.load())
            engine.channels[(size_t) channel + 1]->colour = colour.getARGB();
    }
} // namespace

// The clicked channel supplies the name, colour and switches the menu shows, while menuChannels
// decides how many channels it speaks for. The menu works on a snapshot; channelMenuChosen reads
// the engine again, so a switch flips from its state at that moment.
void MainComponent::showChannelMenu (int channel, juce::Component& target)
{
    if (channel < 0 || channel >= numChannelRecords)
        return;
    const auto channels = mixSelection.menuChannels (channel);

    const auto& ch = *engine.channels[(size_t) channel];
    channelmenu::State state;
    state.name = ch.name;
    state.count = channels.size();
    state.colour = juce::Colour (ch.colour);
    state.toMain = ch.toMain.load();
    state.recallSafe = ch.recallSafe.load();
    std::vector<chainpresets::Preset> presets;
    const auto chainName = channels.size() > 1 ? juce::String (channels.size()) + " channels" : ch.name;
    const auto menu = channelmenu::build (state, [&] (juce::PopupMenu& m)
    {
        presets = addPresetMenu (m, channel, presetMenuBaseId, chainName);
    });

    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&target),
                       [self, channel, channels, presets] (int result)
    {
        if (self != nullptr)
            self->channelMenuChosen (channel, channels, result, presets);
    });
}

// The choices differ in what they act on. Presets and removal use the captured channels, renaming,
// switches and insertions use the clicked channel, and a palette colour goes to the selection as
// it is when the choice arrives.
void MainComponent::channelMenuChosen (int channel, juce::Array<int> channels, int result,
                                       const std::vector<chainpresets::Preset>& presets)
{
    // Channel indices are their chain ids; preset results act on the captured
    // channels even when the clicked strip is gone.
    if (handlePresetResult (result, presetMenuBaseId, presets, std::vector<int> (channels.begin(), channels.end())))
        return;
    // The strip can disappear while the menu is open. This test also stands before the first use
    // of the index on the engine's channels.
    auto* strip = channelStrip (channel);
    if (strip == nullptr || result == 0)
        return;
    auto& ch = *engine.channels[(size_t) channel];
    // The first position behind this channel: channel 4 gives 5 when mono and 6 when stereo, so an
    // insertion doesn't land between the two halves of a pair.
    const int after = channel + (ch.stereo.load() ? 2 : 1);

    // Rename and the two switches break, to refresh this strip and the master panel. The other
    // cases return, because a change to the channel structure may replace the strips and leave
    // this pointer dangling.
    switch (result)
    {
        case channelmenu::rename:            strip->nameLabel.showEditor(); break;
        case channelmenu::sendToMain:        settings::setToMain (ch, ! ch.toMain.load()); break;
        case channelmenu::recallSafe:        settings::setRecallSafe (ch, ! ch.recallSafe.load()); break;
        case channelmenu::input:             showChannelInputs (channel, strip->inputButton); return;
        case channelmenu::outputs:           showChannelOutputs (channel, strip->routeButton); return;
        case channelmenu::colourAllByName:   colourAllByName(); return;
        case channelmenu::selectSameColour:  selectSameColour (juce::Colour (ch.colour)); return;
        case channelmenu::insertBefore:      addChannels (channel, false, 1); return;
        case channelmenu::insertAfter:       addChannels (after, false, 1); return;
        case channelmenu::insertStereoAfter: addChannels (after, true, 1); return;
        case channelmenu::duplicate:         duplicateChannel (channel); return;
        case channelmenu::audioIO:           showAudioIO (0); return;
        case channelmenu::remove:            askToRemoveChannels (channels); return;
        default:
            // Palette entries have no case of their own: paletteIndexOf turns the id into an index
            // into the palette, and a negative answer means it isn't a colour.
            if (const int i = channelmenu::paletteIndexOf (result); i >= 0)
            {
                colourSelection (colours::palette()[(size_t) i].colour);
                return;
            }
            break;
    }
    strip->refreshFromEngine();
    masterPanel.refresh();
}

// Colours the selected channels, or the anchor channel when nothing is selected.
void MainComponent::colourSelection (juce::Colour colour)
{
    // Working on a copy lets the anchor be added for this one action without changing the
    // selection itself.
    juce::Array<int> channels;
    for (const int c : mixSelection.channels())
        channels.add (c);
    if (channels.isEmpty())
        channels.add (mixSelection.channelAnchor());

    for (const int c : channels)
    {
        // The anchor may not be a valid channel, so each index is checked before it reaches the
        // engine's array.
        if (c < 0 || c >= numChannelRecords)
            continue;
        paintChannel (engine, c, colour);
        // A channel without a strip still gets its colour; just the redrawing is skipped.
        if (auto* strip = channelStrip (c))
        {
            strip->refreshFromEngine();
            strip->repaint();
        }
    }
    masterPanel.refresh();
    masterPanel.repaint();
    swatches.repaint();
}

// Walks the strips and not the channel records; paintChannel carries the colour over to the right
// half of a stereo channel. A name that suggests no colour leaves the channel's colour alone and
// is counted for the banner.
void MainComponent::colourAllByName()
{
    halvo::telemetry::Session::get().count ("colour_by_name");
    int coloured = 0, unknown = 0;
    for (auto* s : strips)
    {
        if (const auto colour = colours::colourForName (engine.channels[(size_t) s->index]->name))
        {
            paintChannel (engine, s->index, *colour);
            ++coloured;
        }
        else
        {
            ++unknown;
        }
        s->refreshFromEngine();
        s->repaint();
    }
    masterPanel.refresh();
    masterPanel.repaint();
    swatches.repaint();

    banner.show (RouteBanner::green, "Coloured " + juce::String (coloured) + " channels by name",
                 unknown > 0 ? juce::String (unknown) + " names didn't say what they are; colour those with the swatches above the strips."
                             : juce::String ("Vocals red, speech pink, drums orange, bass yellow, guitars green, keys blue, playback violet, FX teal."),
                 {}, 10);
}

// Asks for a name first and changes nothing in the engine until the first button is pressed. The
// channels are captured by value, since the answer comes after this method has returned.
void MainComponent::newGroup (std::vector<int> channels)
{
    halvo::telemetry::Session::get().count ("group_new");

    int groups = 0;
    for (auto& bus : engine.auxBuses)
        if (bus->active.load() && bus->group.load())
            ++groups;
    // A proposal the user can overwrite: with two active groups it reads "Group 3".
    auto name = "Group " + juce::String (groups + 1);
    if (! channels.empty())
    {
        // True when every channel's role is in the given list. An index out of range counts as
        // automatic, which is in neither list used below. An empty channel list would pass any
        // such test, hence the check before it.
        auto all = [&] (std::initializer_list<focus::Role> roles)
        {
            return std::all_of (channels.begin(), channels.end(), [&] (int c)
            {
                const auto role = c >= 0 && c < numChannelRecords ? engine.channels[(size_t) c]->focusRole.load()
                                                                  : focus::Role::automatic;
                return std::find (roles.begin(), roles.end(), role) != roles.end();
            });
        };
        // A lead and two voices propose "Vocals", instruments alone propose "Band", and a voice
        // with an instrument keeps the numbered name.
        if (all ({ focus::Role::lead, focus::Role::voice }))
            name = "Vocals";
        else if (all ({ focus::Role::instrument }))
            name = "Band";
    }

    const auto count = juce::String ((int) channels.size());
    const WindowEffects::Question question {
        "New group",
        channels.empty() ? juce::String ("A group sums channels and feeds Main L/R, with its own fader and plugins. Send channels to it from their output chip.")
                         : count + (channels.size() == 1 ? " channel goes" : " channels go") + " into it, and it goes into Main L/R.",
        { "Make group", "Cancel" }
    };

    juce::Component::SafePointer<MainComponent> self (this);
    effects->askFields (question, { { "name", "Name", name, false, {} } }, [self, channels, count] (int button, const juce::StringArray& texts)
    {
        if (self == nullptr || button != 0)
            return;
        auto& engine = self->getEngine();
        auto groupName = texts[0].trim();
        // Unlike renaming, a blank name doesn't stop the action here; the group is simply called
        // "Group".
        if (groupName.isEmpty())
            groupName = "Group";

        // The two flags are stereo and pre-fader, so a group is a stereo bus fed after the faders.
        // A negative index means no bus was left, and the channels are then untouched.
        const int bus = engine.addAuxBus (groupName, true, false);
        if (bus < 0)
        {
            self->effects->showMessage ("No more buses", "Pondera has room for " + juce::String (numAuxBuses) + " buses and groups.");
            return;
        }
        // The new bus becomes a group before any channel is pointed at it.
        engine.setBusGroup (bus, true);
        // These indices date from before the question was shown, so the range is checked again.
        for (const int c : channels)
            if (c >= 0 && c < numChannelRecords)
            {
                settings::setToMain (*engine.channels[(size_t) c], true);
                settings::setGroup (*engine.channels[(size_t) c], groupOnAux (bus));
            }
        // Sent once after the loop, so listeners hear of the finished group and not of each
        // channel.
        engine.sendChangeMessage();

        self->rebuildStrips();
        self->refreshAll();
        self->getStripViewport().setViewPosition (self->getStripHolder().getWidth(), 0);
        self->getBanner().show (RouteBanner::green, "Group \"" + groupName + "\" made",
                           channels.empty() ? juce::String ("Send channels to it from their output chip (at the bottom of each strip).")
                                            : count + " channels go into it; it goes into Main L/R.",
                           {}, 6);
    });
}
} // namespace cindral
