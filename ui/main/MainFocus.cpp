// The strip's vocal focus and crowd menu, and the room learn that sets the
// crowd mics' speaking threshold.

#include "ui/main/MainComponent.h"
#include "ui/main/ChannelSelection.h"

#include "engine/AudioEngine.h"
#include "engine/FocusRoles.h"
#include "engine/MixSettings.h"
#include "telemetry/Session.h"
#include "ui/main/FocusMenu.h"

namespace cindral
{
namespace
{
    using Self = juce::Component::SafePointer<MainComponent>;

    // Refreshes the channel strips, the bus strips and the master panel, not just the clicked
    // strip, because one choice can change several channels or an engine-wide setting.
    void refreshAfterFocusChange (MainComponent& main)
    {
        for (auto* strip : main.getStrips())
            strip->refreshFromEngine();
        for (auto* strip : main.getBusStrips())
            strip->refreshFromEngine();
        main.getMasterPanel().refresh();
        main.repaint();
    }

    // Runs the choice through two switches: the first writes per-channel settings to each target,
    // the second writes engine-wide settings once. A setting has a case in only one of them and
    // falls to `default` in the other.
    void apply (AudioEngine& engine, const juce::Array<int>& targets, const focusmenu::Choice& choice)
    {
        using S = focusmenu::Choice::Setting;
        // One number carries every kind of setting: roles, keys and modes are cast back to int,
        // while levels and times are used as they are.
        const auto v = choice.value;
        for (const int c : targets)
        {
            auto& channel = *engine.channels[(size_t) c];
            switch (choice.setting)
            {
                case S::role:     settings::setFocus (channel, focus::roleFromNumber ((int) v)); break;
                case S::crowdKey: settings::setCrowdKey (channel, (CrowdKey) (int) v); break;
                case S::depth:    settings::setCrowdDepth (channel, v); break;
                case S::lift:     settings::setCrowdLift (channel, v); break;
                default: break;
            }
        }
        // Kept outside the loop because `focusOn` is a toggle: with two targets it would flip
        // twice and end where it began.
        switch (choice.setting)
        {
            case S::focusOn:   engine.focusOn.exchange (! engine.focusOn.load()); break;
            case S::crowdMode: settings::setCrowdMode (engine, crowdModeFromNumber ((int) v)); break;
            case S::threshold: engine.crowdThresholdDb.exchange (v); break;
            case S::holdMs:    engine.crowdHoldMs.exchange (v); break;
            case S::leadDip:   engine.focusLeadDb.exchange (v); break;
            case S::voicesDip: engine.focusVoicesDb.exchange (v); break;
            default: break;
        }
    }
} // namespace

// Builds the menu from a snapshot of the engine's values and handles the pick in a callback.
// `targets` is captured by value, so selecting other channels while the menu is open does not
// change which ones are set.
void MainComponent::showFocusMenu (int channel, juce::Component& anchor)
{
    if (channel < 0 || channel >= engine.activeChannelCount.load())
        return;

    // A menu opened on one of several selected channels sets them all.
    const auto targets = mixSelection.menuChannels (channel);

    // With several targets, the menu still shows the values of the clicked channel alone.
    const auto& ch = *engine.channels[(size_t) channel];
    focusmenu::State state;
    state.channelName = ch.name;
    state.targets = targets.size();
    state.focus = ch.focus.load();
    state.autoRole = focus::fromName (ch.name);
    state.crowdKey = ch.crowdKey.load();
    state.speech = ch.speech.load();
    state.crowdDepthDb = ch.crowdDepthDb.load();
    state.crowdLiftDb = ch.crowdLiftDb.load();
    state.focusOn = engine.focusOn.load();
    state.focusLeadDb = engine.focusLeadDb.load();
    state.focusVoicesDb = engine.focusVoicesDb.load();
    state.crowdMode = engine.crowdMode.load();
    state.crowdThresholdDb = engine.crowdThresholdDb.load();
    state.crowdHoldMs = engine.crowdHoldMs.load();

    Self self (this);
    effects->showMenu (focusmenu::build (state), juce::PopupMenu::Options().withTargetComponent (&anchor),
                       [self, targets] (int chosen)
                       {
                           // A result of 0 means the menu was dismissed without a pick, and `self`
                           // is null if the window was deleted while the menu was open.
                           if (chosen == 0 || self == nullptr)
                               return;
                           const auto choice = focusmenu::choiceFor (chosen);
                           if (choice.setting == focusmenu::Choice::Setting::none)
                               return;
                           // Learning has no value to apply yet, so it leaves before the count and
                           // the refresh; `crowdLearn` does its own refresh when it finishes.
                           if (choice.setting == focusmenu::Choice::Setting::learn)
                           {
                               self->crowdLearn();
                               return;
                           }
                           apply (self->getEngine(), targets, choice);
                           halvo::telemetry::Session::get().count ("focus_change");
                           // Comes after the settings are written and before the refresh, so the
                           // strips re-read the engine once both are up to date.
                           self->getEngine().updateFocusRoles();
                           refreshAfterFocusChange (*self);
                       });
}

void MainComponent::crowdLearn()
{
    settings::startCrowdLearn (engine, 5.0f);

    Self self (this);
    // The wait outlasts the learn: 5400 ms against 5 s leaves 400 ms before the result is
    // collected.
    effects->afterDelay (5400, [self]
    {
        if (self == nullptr)
            return;
        auto& engine = self->getEngine();
        const bool done = settings::collectCrowdLearn (engine);
        // Empty either when the collect reports failure or when the measured maximum yields no
        // threshold. Both lead to the same message and leave the old threshold in place.
        const auto threshold = done ? focusmenu::learnedThreshold (engine.learnMaxDb.load()) : std::nullopt;
        if (threshold.has_value())
        {
            engine.crowdThresholdDb.exchange ((float) *threshold);
            self->effects->showMessage ("Crowd mics", "Learned: the pastor counts as speaking above " + juce::String (*threshold) + " dB.");
        }
        else
        {
            self->effects->showMessage ("Crowd mics",
                                        "Nothing came through the mics that key the crowd. Open the pastor's mic (and make it a Lead, "
                                        "or set Keys the crowd to Yes), then try again.");
        }
        refreshAfterFocusChange (*self);
    });
}
} // namespace cindral
