// Recording status and commands still in their smallest forms. The top menus,
// the command finder, the learn panel, the quick setup and the editors of plug-ins arrive
// with the commands' own work: their methods here do the least that keeps the
// window consistent, and are marked so.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "halvoui/CommandFinder.h"
#include "halvoui/LearnPanel.h"
#include "telemetry/Session.h"
#include "ui/SceneList.h"

namespace cindral
{
//==============================================================================
// Commands and tools

void MainComponent::showSceneList()
{
    if (context.userSettings == nullptr)
        return;
    auto panel = std::make_unique<SceneListPanel> (engine.sceneManager, *context.userSettings);
    panel->onLearn = [this] (bool go)
    {
        sceneMidiLearn.store (go ? 1 : 2);
        refreshSceneList();
    };
    panel->learnLabel = [this] (bool go)
    {
        return SceneListPanel::learnText (go, sceneMidiLearn.load(), go ? midiGoTrigger : midiBackTrigger);
    };
    panel->refresh();
    sceneListPanel = panel.get();
    juce::CallOutBox::launchAsynchronously (std::move (panel), getLocalArea (&sceneBar, sceneBar.labelBox), this);
    halvo::telemetry::Session::get().count ("page_scene_list");
}

void MainComponent::refreshSceneList()
{
    // The learn buttons say "press it now..." while a trigger is awaited and name
    // the trigger once it arrived, so the open list follows both changes.
    if (auto* list = dynamic_cast<SceneListPanel*> (sceneListPanel.getComponent()))
        list->refresh();
}

void MainComponent::showAddBusMenu()
{
    struct Kind { const char* label; const char* name; bool stereo, preFader, group; };
    static const Kind kinds[] = {
        { "Wedge (mono, pre-fader)", "Wedge", false, true, false },
        { "In-ear (stereo, pre-fader)", "In-ear", true, true, false },
        { "Livestream (stereo, post-fader)", "Stream", true, false, false },
        { "Effects return (stereo, post-fader)", "FX", true, false, false },
        { "Group (stereo)", "Group", true, false, true },
    };
    juce::PopupMenu menu;
    for (int i = 0; i < (int) std::size (kinds); ++i)
        menu.addItem (i + 1, kinds[i].label);
    juce::Component::SafePointer<MainComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addBusButton), [self] (int chosen)
    {
        if (self == nullptr || chosen < 1 || chosen > (int) std::size (kinds))
            return;
        const auto& k = kinds[chosen - 1];
        const int bus = self->engine.addAuxBus (k.name, k.stereo, k.preFader);
        if (bus < 0)
            return;
        if (k.group)
            self->engine.setBusGroup (bus, true);
        self->rebuildStrips();
    });
}

void MainComponent::showChannelCountMenu()
{
    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    juce::PopupMenu menu;
    if (inputs > 0)
        menu.addItem (1000 + inputs, "Match the interface (" + juce::String (inputs) + ")");
    for (const int n : { 8, 16, 24, 32, 48, 64, 96, 128 })
        menu.addItem (n, juce::String (n) + " channels", true, n == engine.activeChannelCount.load());
    juce::Component::SafePointer<MainComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&channelCountButton), [self] (int chosen)
    {
        if (self == nullptr || chosen <= 0)
            return;
        self->engine.setChannelCount (chosen > 1000 ? chosen - 1000 : chosen);
        self->rebuildStrips();
    });
}
void MainComponent::askHowManyChannels (bool) {}
void MainComponent::askToRemoveChannels (juce::Array<int>) {}   // filled by the channel operations' work
} // namespace cindral
