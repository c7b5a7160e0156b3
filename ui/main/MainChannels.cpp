// The channel structure from the main window: how many strips the session
// has, adding and removing channels, duplicating one; every such change ends
// in the session part's channel Undo.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "model/ChannelOps.h"
#include "model/Session.h"
#include "model/SessionRestore.h"
#include "telemetry/Session.h"
#include "ui/main/ChannelCountMenu.h"

#include <utility>

namespace cindral
{
namespace
{
    // addChannels uses this to turn a position into pixels, so it has to change together with the
    // strip layout.
    constexpr int stripPitch = 106;   // one channel strip and its gap, as the strip layout places them

    // How many records a channel takes; adding it to the channel's index gives the position of the
    // next channel.
    int widthOf (AudioEngine& engine, int channel)
    {
        return engine.channels[(size_t) channel]->stereo.load() ? 2 : 1;
    }

} // namespace

void MainComponent::showChannelCountMenu()
{
    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    const auto menu = channelcount::menu (inputs, engine.channelCount.load());

    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&channelCountButton), [self] (int chosen)
    {
        if (self == nullptr || chosen == 0)
            return;
        // A negative answer means the id isn't one of the ready-made counts; zero still passes as
        // a count. The entry for another number is handled below with a typed answer.
        if (const int count = channelcount::requestedFor (chosen); count >= 0)
        {
            self->getEngine().setChannelCount (count);
            return;
        }
        if (chosen != channelcount::otherNumber)
            return;
        const WindowEffects::Question question { "Channel strips",
                                                 "How many channels? (1 to " + juce::String (numChannelRecords) + ")",
                                                 { "OK", "Cancel" } };
        self->effects->askText (question, juce::String (self->getEngine().activeChannelCount.load()), false,
                                [self] (int button, const juce::String& text)
                                {
                                    if (self != nullptr && button == 0)
                                        self->getEngine().setChannelCount (channelcount::parseCount (text));
                                });
    });
}

void MainComponent::askHowManyChannels()
{
    const WindowEffects::Question question {
        "Add channels", "How many channels, and what kind? They go after the last one, each on the next free input.",
        { "Add", "Cancel" }
    };
    const std::vector<WindowEffects::Field> fields {
        { "n", "How many", "4", false, {} },
        { "kind", "Kind", "Mono", false, { "Mono", "Stereo" } },
    };

    juce::Component::SafePointer<MainComponent> self (this);
    effects->askFields (question, fields, [self] (int button, const juce::StringArray& texts)
    {
        if (self == nullptr || button != 0)
            return;
        // The texts come back in the order of the fields: the number, then the kind. The kind is
        // compared with the word offered in the list, so the two must stay the same. -1 puts the
        // channels after the last active one.
        self->addChannels (-1, texts[1] == "Stereo", channelcount::parseCount (texts[0]));
    });
}

// Inserts the channels one after another from the given position. The first is tried whatever the
// count says, and a single capture covers the whole batch, so one Undo takes all of them away.
void MainComponent::addChannels (int at, bool stereo, int count)
{
    // The state must be captured before anything changes, because channelsChanged gets it for
    // Undo. The owned windows close next, before the channels they may belong to move.
    const auto before = session::capture (engine);
    ownedWindows.closeAll();
    if (at < 0)
        at = engine.activeChannelCount.load();

    juce::String error;
    const int first = channelops::insertChannel (engine, at, stereo, error);
    // When even the first insertion fails, the error is shown and no Undo is offered.
    if (first < 0)
    {
        effects->showMessage ("Couldn't add a channel", error);
        return;
    }

    const auto firstName = engine.channels[(size_t) first]->name;
    int last = first;
    // Each new channel goes behind the one just made: a stereo channel made at 4 puts the next at
    // 6.
    int next = first + widthOf (engine, first);
    int added = 1;
    while (added < count)
    {
        const int made = channelops::insertChannel (engine, next, stereo, error);
        // A later failure ends the batch quietly and keeps what was made: if 8 are asked for and
        // the sixth fails, 5 stay and the title says 5.
        if (made < 0)
            break;
        last = made;
        next = made + widthOf (engine, made);
        ++added;
    }
    halvo::telemetry::Session::get().count ("channel_added");

    const auto title = added == 1 ? "Added " + firstName
                                  : "Added " + juce::String (added) + (stereo ? " stereo channels" : " channels");
    const auto detail = engine.channels[(size_t) last]->noInput.load()
                            ? "No input was free, so it has none yet: click its IN button to choose one."
                            : "On the next free input. Undo takes it away again.";
    channelsChanged (title, detail, before);

    // Puts the edge behind the last new channel in the middle of the view. With mono channels,
    // position 20 and a view 1000 pixels wide, that is 106 * 20 - 500 = 1620. Near the left end
    // the result would be negative and is held at 0.
    const int x = stripPitch * next - stripViewport.getViewWidth() / 2;
    stripViewport.setViewPosition (juce::jmax (0, x), 0);
}

// Asks before removing. The list is captured by value, so a selection changed meanwhile doesn't
// alter what is removed.
void MainComponent::askToRemoveChannels (juce::Array<int> channels)
{
    if (channels.isEmpty())
        return;
    const bool one = channels.size() == 1;
    const int firstIndex = channels.getFirst();
    // A single index out of range gives an empty name here instead of a read past the array.
    const auto subject = one ? (firstIndex >= 0 && firstIndex < numChannelRecords ? engine.channels[(size_t) firstIndex]->name
                                                                                    : juce::String())
                             : juce::String (channels.size()) + " channels";
    const juce::String them = one ? "it" : "them";
    const WindowEffects::Question question {
        "Remove " + subject + "?",
        juce::String (one ? "Its" : "Their") + " plug-ins, sends and scenes go with " + them
            + ". The channels after move up; their inputs and outputs stay as they are. Undo on the banner brings "
            + them + " back.",
        { "Remove", "Cancel" }
    };

    juce::Component::SafePointer<MainComponent> self (this);
    effects->ask (question, [self, channels, subject] (int button)
    {
        if (self == nullptr || button != 0)
            return;
        // Captured after the answer and not when the question opens, so Undo also keeps changes
        // made while it was showing.
        const auto before = session::capture (self->getEngine());
        self->windows().closeAll();
        juce::String error;
        // On failure the error is shown and channelsChanged is skipped, so the banner doesn't
        // announce a removal.
        if (! channelops::removeChannels (self->getEngine(), channels, error))
        {
            self->effects->showMessage ("Couldn't remove " + subject, error);
            return;
        }
        halvo::telemetry::Session::get().count ("channel_removed");
        self->channelsChanged ("Removed " + subject, "Undo brings back the channel, its plug-ins and its settings.", before);
    });
}

// Follows the same order as adding: capture, close the windows, change the engine, then hand the
// capture to channelsChanged. A negative result means there is no copy, and just the error is
// shown.
void MainComponent::duplicateChannel (int channel)
{
    const auto before = session::capture (engine);
    ownedWindows.closeAll();

    const auto name = channel >= 0 && channel < numChannelRecords ? engine.channels[(size_t) channel]->name : juce::String();
    juce::String error;
    if (channelops::duplicateChannel (engine, channel, error) < 0)
    {
        effects->showMessage ("Couldn't duplicate the channel", error);
        return;
    }
    channelsChanged ("Duplicated " + name, "The copy is right after it, with its own copies of the plug-ins.", before);
}

void MainComponent::followChannelStructure()
{
    // The selection holds channel indices, and after an insertion or removal the same index can
    // mean another channel, so it is cleared before the strips are rebuilt. The refresh follows
    // the rebuild so that it reaches the new strips.
    mixSelection.clearChannels();
    rebuildStrips();
    refreshAll();
    rememberCurrentRouting();
    refreshAudioIOPanel();
}
} // namespace cindral
