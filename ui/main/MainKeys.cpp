// The keyboard: shortcuts, scene keys and the F keys that fire user keys.
// The main window listens on its top-level window, so these are the keys
// that the focused control and its parents left unused.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "ui/main/KeyBindings.h"
#include "ui/main/Usage.h"

namespace cindral
{
bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    using keys::Action;
    const auto action = keys::actionFor (key, { volunteerMode, welcomeView.isVisible() });

    switch (action)
    {
        case Action::functionKey:       return midiAndKeys.pressFunctionKey (keys::functionKey (key), effects->clockMs());
        case Action::selectLeft:        moveSelection (-1, false); return true;
        case Action::selectRight:       moveSelection (1, false); return true;
        case Action::selectLeftExtend:  moveSelection (-1, true); return true;
        case Action::selectRightExtend: moveSelection (1, true); return true;
        case Action::find:              showFinder(); return true;
        case Action::saveAs:            saveSession (true); return true;
        case Action::save:              saveSession (false); return true;
        case Action::newSession:        newSession (nullptr); return true;
        case Action::openSession:       openSession (nullptr); return true;
        case Action::closeSession:      return closeSessionToHome();
        case Action::selectAll:
            if (mixSelection.busesSelectedLast())
                selectAllBuses();
            else
                selectAllChannels();
            return true;
        case Action::sceneGo:           engine.sceneManager.go(); return true;
        case Action::sceneBack:         engine.sceneManager.back(); return true;
        case Action::quit:
            // As the close button: a locked window is no way round the PIN.
            if (volunteerMode)
                askToUnlock();
            else
                effects->quitApplication();
            return true;
        case Action::none:              break;
    }
    return false;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    return midiAndKeys.releaseFunctionKeys ([this] (int code) { return effects->keyIsDown (code); });
}
} // namespace cindral
