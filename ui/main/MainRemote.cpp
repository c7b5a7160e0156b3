// The routing mode menu and applying the chosen mode.

#include "ui/main/MainComponent.h"

#include "desk/RoutingPresets.h"
#include "engine/AudioEngine.h"
#include "ui/main/RoutingMode.h"

namespace cindral
{
void MainComponent::applyRoutingModeQuietly()
{
    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    const auto mode = context.userSettings != nullptr ? context.userSettings->getValue ("routing.mode", "desk") : juce::String ("desk");
    if (mode == "mixer")
        autoroute::routeAsMixer (engine, inputs, outputs);
    else
        autoroute::routeAsInserts (engine, inputs, outputs);
}

void MainComponent::chooseRoutingMode (bool desk, bool)
{
    juce::Component::SafePointer<MainComponent> self (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                        desk ? juce::String::fromUTF8 ("Plug-ins on a desk (1 to 1)") : juce::String ("Mix in Pondera"),
                                        desk ? "Each channel comes in on its own input and goes back on the same output. The desk mixes."
                                             : "Every channel goes to Main L/R and the faders here mix.",
                                        "Route it", "Cancel", this,
                                        juce::ModalCallbackFunction::create ([self, desk] (int chosen)
                                        {
                                            if (chosen == 0 || self == nullptr)
                                                return;
                                            if (auto* s = self->context.userSettings)
                                                s->setValue ("routing.mode", desk ? "desk" : "mixer");
                                            self->routeUndo = {};
                                            self->applyRoutingModeQuietly();
                                            self->refreshModeBand();
                                            self->rebuildStrips();
                                        }));
}

void MainComponent::showRoutingModeMenu (juce::Component& at)
{
    juce::PopupMenu menu;
    const auto mode = routingModeOf (channelRoutings (engine), engine.mainBus.input.load());
    menu.addItem (1, juce::String::fromUTF8 ("Plug-ins on a desk \xc2\xb7 1 to 1"), true, mode.oneToOne);
    menu.addItem (2, "Mix in Pondera");
    if (mode.oneToOne && context.userSettings != nullptr && context.userSettings->getBoolValue (bandHiddenKey, false))
        menu.addItem (3, "Show the routing line again");
    juce::Component::SafePointer<MainComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&at), [self] (int chosen)
    {
        if (self == nullptr || chosen == 0)
            return;
        if (chosen == 3)
        {
            if (auto* s = self->context.userSettings)
                s->setValue (bandHiddenKey, false);
            self->refreshModeBand();
            return;
        }
        self->chooseRoutingMode (chosen == 1);
    });
}
} // namespace cindral
