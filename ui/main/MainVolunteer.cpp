// The volunteer lock: the engineer PIN prompts and the switch between the
// mixer and the locked volunteer view. The PIN itself is never kept, shown or
// logged; only its hash is stored.

#include "ui/main/MainComponent.h"

#include "telemetry/Session.h"
#include "ui/main/VolunteerLock.h"

namespace cindral
{
namespace
{
    /** A modal alert that deletes itself, calling back with its result and
        itself (still alive) so the callback can read the fields. */
    void runAlert (std::unique_ptr<juce::AlertWindow> window, const juce::String& okText,
                   std::function<void (int, juce::AlertWindow&)> answered)
    {
        window->addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        auto* raw = window.release();
        raw->enterModalState (true, juce::ModalCallbackFunction::create ([raw, answered] (int result)
        {
            answered (result, *raw);
        }), true);
    }
}

void MainComponent::askToLock()
{
    const bool pinExists = context.userSettings != nullptr
                           && context.userSettings->getValue ("volunteer.pinHash").isNotEmpty();

    auto window = std::make_unique<juce::AlertWindow> ("Volunteer mode",
        pinExists ? "Lock Pondera to scenes, mutes and Desk only? You'll need the engineer PIN to unlock it."
                  : "Choose an engineer PIN (4 or more digits). Volunteers see scenes, mutes and Desk only; everything else needs this PIN.",
        juce::MessageBoxIconType::NoIcon);
    if (! pinExists)
    {
        window->addTextEditor ("pin", {}, "Engineer PIN", true);
        window->addTextEditor ("again", {}, "Type it again", true);
    }

    juce::Component::SafePointer<MainComponent> self (this);
    runAlert (std::move (window), "Lock", [self, pinExists] (int result, juce::AlertWindow& answered)
    {
        if (result != 1 || self == nullptr)
            return;
        if (pinExists)
        {
            self->setVolunteerMode (true);
            return;
        }
        const auto pin = volunteer::acceptedNewPin (answered.getTextEditorContents ("pin"), answered.getTextEditorContents ("again"));
        if (pin.isEmpty() || self->context.userSettings == nullptr)
        {
            self->banner.show (RouteBanner::Tone::amber, "Not locked",
                               "The PIN must be 4 or more digits, typed the same twice.", {}, 8);
            return;
        }
        self->context.userSettings->setValue ("volunteer.pinHash", pinHash (pin));
        self->setVolunteerMode (true);
    });
}

void MainComponent::askToUnlock()
{
    auto window = std::make_unique<juce::AlertWindow> ("Engineer PIN", "Type the engineer PIN to unlock Pondera.",
                                                       juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("pin", {}, "PIN", true);

    juce::Component::SafePointer<MainComponent> self (this);
    runAlert (std::move (window), "Unlock", [self] (int result, juce::AlertWindow& answered)
    {
        if (result != 1 || self == nullptr)
            return;
        const auto stored = self->context.userSettings != nullptr ? self->context.userSettings->getValue ("volunteer.pinHash")
                                                                   : juce::String();
        if (volunteer::pinMatches (answered.getTextEditorContents ("pin"), stored))
            self->setVolunteerMode (false);
        else
            self->banner.show (RouteBanner::Tone::amber, "Wrong PIN", "Pondera stays in volunteer mode.", {}, 6);
    });
}

void MainComponent::setVolunteerMode (bool locked)
{
    if (locked && ! volunteerMode)
        halvo::telemetry::Session::get().count ("volunteer_lock");

    volunteerMode = locked;
    if (auto* s = context.userSettings)
        s->setValue ("volunteer.locked", locked);

    if (locked)
        volunteerView.setModel (buildLiveModel());
    volunteerView.setVisible (locked);
    sceneBar.setEnabled (! locked);
    if (locked)
        volunteerView.toFront (false);
    resized();
}
} // namespace cindral
