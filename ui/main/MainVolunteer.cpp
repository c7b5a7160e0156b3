// The volunteer lock: the engineer PIN prompts and the switch between the
// mixer and the locked volunteer view. The PIN itself is never kept, shown or
// logged; only its hash is stored.

#include "ui/main/MainComponent.h"

#include "telemetry/Session.h"
#include "ui/main/VolunteerLock.h"

namespace cindral
{
// Locks the window to the volunteer view and unlocks it with the engineer PIN. askToLock() only
// asks for confirmation when a PIN hash is stored, and otherwise has a new PIN typed twice first.
// askToUnlock() compares the typed PIN with the stored hash. Both end in setVolunteerMode(), which
// switches the views and remembers the state in the user settings. The prompts answer later, so
// each callback checks that the window still exists.
void MainComponent::askToLock()
{
    const bool pinExists = context.userSettings != nullptr
                           && context.userSettings->getValue ("volunteer.pinHash").isNotEmpty();

    WindowEffects::Question question { "Volunteer mode",
        pinExists ? "Lock Pondera to scenes, mutes and Desk only? You'll need the engineer PIN to unlock it."
                  : "Choose an engineer PIN (4 or more digits). Volunteers see scenes, mutes and Desk only; everything else needs this PIN.",
        { "Lock", "Cancel" } };

    juce::Component::SafePointer<MainComponent> self (this);
    if (pinExists)
    {
        effects->ask (question, [self] (int button)
        {
            if (button == 0 && self != nullptr)
                self->setVolunteerMode (true);
        });
        return;
    }

    effects->askFields (question, { { "pin", "Engineer PIN", {}, true, {} }, { "again", "Type it again", {}, true, {} } },
                        [self] (int button, const juce::StringArray& texts)
                        {
                            if (button != 0 || self == nullptr)
                                return;
                            const auto pin = volunteer::acceptedNewPin (texts[0], texts[1]);
                            // An empty result means the two entries were not accepted. Without
                            // user settings the hash could not be stored, so the window stays
                            // unlocked then too.
                            if (pin.isEmpty() || self->getContext().userSettings == nullptr)
                            {
                                self->getBanner().show (RouteBanner::Tone::amber, "Not locked",
                                                   "The PIN must be 4 or more digits, typed the same twice.", {}, 8);
                                return;
                            }
                            // The hash is stored before locking, so that a later unlock has
                            // something to compare with.
                            self->getContext().userSettings->setValue ("volunteer.pinHash", pinHash (pin));
                            self->setVolunteerMode (true);
                        });
}

void MainComponent::askToUnlock()
{
    const auto stored = context.userSettings != nullptr ? context.userSettings->getValue ("volunteer.pinHash")
                                                        : juce::String();
    // Locked without a PIN (a settings file edited or carried over by hand):
    // no PIN could ever match, so there is nothing to protect.
    if (stored.isEmpty())
    {
        setVolunteerMode (false);
        return;
    }

    juce::Component::SafePointer<MainComponent> self (this);
    effects->askFields ({ "Engineer PIN", "Type the engineer PIN to unlock Pondera.", { "Unlock", "Cancel" } },
                        { { "pin", "PIN", {}, true, {} } },
                        [self] (int button, const juce::StringArray& texts)
                        {
                            if (button != 0 || self == nullptr)
                                return;
                            // Read again when the answer comes, not taken from the check above,
                            // since the settings may have changed while the prompt was open.
                            const auto now = self->getContext().userSettings != nullptr ? self->getContext().userSettings->getValue ("volunteer.pinHash")
                                                                                   : juce::String();
                            if (volunteer::pinMatches (texts[0], now))
                                self->setVolunteerMode (false);
                            else
                                self->getBanner().show (RouteBanner::Tone::amber, "Wrong PIN", "Pondera stays in volunteer mode.", {}, 6);
                        });
}

void MainComponent::setVolunteerMode (bool locked)
{
    // Counted only on the step from unlocked to locked, so the old flag has to be tested before it
    // is overwritten.
    if (locked && ! volunteerMode)
        halvo::telemetry::Session::get().count ("volunteer_lock");

    volunteerMode = locked;
    if (auto* s = context.userSettings)
        s->setValue ("volunteer.locked", locked);

    // The timer feeds this view only while it is visible. Filling it first means it does not
    // appear with old or empty content.
    if (locked)
        volunteerView.setModel (buildLiveModel());
    volunteerView.setVisible (locked);
    sceneBar.setEnabled (! locked);
    // Brought above the other children without taking the keyboard focus.
    if (locked)
        volunteerView.toFront (false);
    resized();
}
} // namespace cindral
