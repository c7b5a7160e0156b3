// The quick setup: the wizard in a dialog over the main window, and what the
// window does when the wizard has built a mix or is left.

#include "ui/main/MainComponent.h"

#include "telemetry/Session.h"
#include "ui/setup/SetupWindows.h"

namespace cindral
{
void MainComponent::showQuickSetup()
{
    halvo::telemetry::Session::get().count ("page_quick_setup");
    auto& wizard = setupwindows::showQuickSetup (*effects, engine, this);
    ownedWindows.keepLaunched (wizard.findParentComponentOfClass<juce::DialogWindow>());

    // The dialog owns the wizard and may outlive this component.
    juce::Component::SafePointer<MainComponent> self (this);

    // "Build my mix" deletes every plug-in: their editors go first, while
    // the plug-ins they show still exist.
    wizard.onAboutToBuild = [self]
    {
        if (self != nullptr)
            self->sessions().mixAboutToBeReplaced();
    };

    wizard.onBuilt = [self] (juce::StringArray notes)
    {
        if (self == nullptr)
            return;
        self->windows().closeAll();
        // The built mix is no longer the session file's: Save asks for a name.
        self->sessions().setFile ({});
        self->rebuildStrips();
        self->refreshAll();
        if (! notes.isEmpty())
            self->effects->showMessage ("Your mix is ready, with a few notes", notes.joinIntoString ("\n\n"));
    };

    // The opener's onClose closes the dialog; "done" also means set up.
    auto closeDialog = wizard.onClose;
    wizard.onClose = [self, closeDialog]
    {
        if (self != nullptr)
            if (auto* s = self->getContext().userSettings)
                s->setValue ("setupDone", true);
        if (closeDialog)
            closeDialog();
    };
}
} // namespace cindral
