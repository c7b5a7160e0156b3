// The learn panel over the main window, and the news dot on Help that stays
// until the panel has been opened once in this version.

#include "ui/main/MainComponent.h"

#include "halvoui/LearnPanel.h"
#include "ui/main/LearnCards.h"
#include "ui/main/MainSettings.h"
#include "ui/main/Usage.h"

namespace cindral
{
void MainComponent::setLearnOpen (bool open)
{
    if (open == (learnPanel != nullptr))
        return;

    if (! open)
    {
        learnPanel.reset();
        resized();
        return;
    }

    learnPanel = std::make_unique<halvoui::LearnPanel> (learnCards(), "Pondera", mainsettings::version);
    learnPanel->setOpaque (true);
    learnPanel->onClose = [self = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (self != nullptr)
            self->closeLearnSoon();
    };
    addAndMakeVisible (*learnPanel);

    if (auto* s = context.userSettings)
        s->setValue ("learn.seen", mainsettings::version);
    if (topBar.helpBadge)
    {
        topBar.helpBadge = false;
        topBar.repaint();
    }
    usage::count ("learn_open");
    resized();
}

void MainComponent::closeLearnSoon()
{
    // The panel's own close box asks: it must not be deleted under its click.
    juce::Component::SafePointer<MainComponent> self (this);
    effects->later ([self]
    {
        if (self != nullptr && self->learnPanel != nullptr)
            self->setLearnOpen (false);
    });
}
} // namespace cindral
