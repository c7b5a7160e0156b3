// The scene list's call-out and keeping its learn buttons current.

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
    auto panel = std::make_unique<SceneListPanel> (engine.sceneManager, *context.userSettings, *effects);
    panel->onLearn = [this] (bool go)
    {
        midiAndKeys.learnSceneTrigger (go ? MidiKeys::SceneLearn::go : MidiKeys::SceneLearn::back);
        refreshSceneList();
    };
    panel->learnLabel = [this] (bool go)
    {
        return SceneListPanel::learnText (go, (int) midiAndKeys.sceneLearning(), midiAndKeys.sceneTrigger (go));
    };
    panel->refresh();
    sceneListPanel = panel.get();
    effects->showCallOut (std::move (panel), getLocalArea (&sceneBar, sceneBar.labelBox), this);
    halvo::telemetry::Session::get().count ("page_scene_list");
}

void MainComponent::refreshSceneList()
{
    // The learn buttons say "press it now..." while a trigger is awaited and name
    // the trigger once it arrived, so the open list follows both changes.
    if (auto* list = dynamic_cast<SceneListPanel*> (sceneListPanel.getComponent()))
        list->refresh();
}

} // namespace cindral
