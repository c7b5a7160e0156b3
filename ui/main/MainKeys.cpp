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
        case Action::functionKey:
        {
            const int f = keys::functionKey (key);
            if (functionKeyHeld[(size_t) (f - 1)])
                return true;   // the key repeats while held
            const auto& all = engine.userKeys.keys;
            for (int n = 0; n < UserKeys::numKeys; ++n)
                if (all[(size_t) n].fKey == f)
                {
                    functionKeyHeld[(size_t) (f - 1)] = true;
                    engine.userKeys.press (engine, n, clockMs());
                    usage::count ("user_key");
                    return true;
                }
            return false;   // no other binding takes an F key
        }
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
        case Action::none:              break;
    }
    return false;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    static const int codes[] = { juce::KeyPress::F1Key, juce::KeyPress::F2Key, juce::KeyPress::F3Key, juce::KeyPress::F4Key,
                                 juce::KeyPress::F5Key, juce::KeyPress::F6Key, juce::KeyPress::F7Key, juce::KeyPress::F8Key };
    bool released = false;
    for (int f = 1; f <= 8; ++f)
    {
        auto& held = functionKeyHeld[(size_t) (f - 1)];
        if (! held || keyIsDown (codes[f - 1]))
            continue;
        held = false;
        released = true;
        // A press fired only the first key bound to it; the release goes to
        // all of them, so none can be left held.
        for (int n = 0; n < UserKeys::numKeys; ++n)
            if (engine.userKeys.keys[(size_t) n].fKey == f)
                engine.userKeys.release (engine, n);
    }
    return released;
}
} // namespace cindral
