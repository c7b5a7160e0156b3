// The user keys' window side: the kinds the engine hands to the window, the
// lit test it asks for, the one user key editor and what follows a change.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "telemetry/Session.h"
#include "ui/userkeys/UserKeyEditor.h"

namespace cindral
{
namespace
{
    // Connects the user keys to the window. A pressed key arrives in carryOutUserKey(), which acts
    // on the kind stored in the engine and explains in a banner when a plug-in, scene or MIDI
    // device cannot be reached. userKeyLit() answers whether a key's light is on.
    // showUserKeyEditor() opens the editor, whose changes come back through userKeysChanged(),
    // while midiAndKeys keeps track of that editor and of MIDI learning.
    const char* const chooseAnother = "Right-click the key to choose another.";
}

// An index out of range is moved to the nearest key, and a release does nothing: each kind acts on
// the press alone.
void MainComponent::carryOutUserKey (int index, bool pressed)
{
    index = juce::jlimit (0, UserKeys::numKeys - 1, index);
    if (! pressed)
        return;
    const auto& key = engine.userKeys.keys[(size_t) index];
    auto& scenes = engine.sceneManager;
    using Kind = UserKey::Kind;
    switch (key.kind)
    {
        case Kind::openPlugin:
        {
            // find() fills in both numbers when the plug-in is present; they are used only in that
            // case.
            int chain = -1, slot = -1;
            if (UserKeys::find (engine, key.pluginUid, &chain, &slot) != nullptr)
                toggleEditor (chain, slot);
            else
                banner.show (RouteBanner::Tone::amber, "That plug-in isn't in this session", chooseAnother, {}, 5);
            break;
        }
        case Kind::sceneGo:   scenes.go(); break;
        case Kind::sceneBack: scenes.back(); break;
        case Kind::sceneRecall:
            // The key stores a scene number, which may no longer exist once scenes have been
            // removed.
            if (key.target >= 0 && key.target < scenes.getNumScenes())
                scenes.recall (key.target);
            else
                banner.show (RouteBanner::Tone::amber, "That scene isn't there any more", chooseAnother, {}, 5);
            break;
        case Kind::sceneUpdate: askToUpdateScene(); break;
        case Kind::mixOnFaders:
            // Pressing the key again leaves the bus: with target 2 already on the faders, -1 is
            // set instead of 2. A key without a target does nothing.
            if (key.target >= 0)
                setMixTarget (key.target == mixSelection.mixTarget() ? -1 : key.target);
            break;
        case Kind::marker: recordingControl.addMarker(); break;
        case Kind::record: recordingControl.toggle(); break;
        // Targets 0, 1 and 2 name a window each; any other value opens the audio settings.
        case Kind::openWindow:
            if (key.target == 0)
                showAudioIO (0);
            else if (key.target == 1)
                showRouting();
            else if (key.target == 2)
                showPluginManager();
            else
                showAudioSettings();
            break;
        // Only the sign of the target counts: -3 moves by -1, while 0 and above move by 1.
        case Kind::select: moveSelection (key.target < 0 ? -1 : 1, false); break;
        case Kind::midiOut:
            sendUserKeyMidi (key);
            break;
        default:
            break;
    }
    userKeysBar.repaint();
}

void MainComponent::sendUserKeyMidi (const UserKey& key)
{
    if (midiAndKeys.send (key) == userkeys::MidiSender::Sent::ok)
        return;
    // The text tells a key without a device from one whose chosen device could not be reached.
    banner.show (RouteBanner::Tone::amber,
                 "MIDI out: " + (key.outDevice.isEmpty() ? juce::String ("no device chosen") : key.outDevice + " isn't connected"),
                 "Right-click the key to choose one.", {}, 5);
}

void MainComponent::askToUpdateScene()
{
    auto& scenes = engine.sceneManager;
    const int index = scenes.getCurrentIndex();
    const auto* scene = scenes.getScene (index);
    // With no current scene there is no name to ask about, so this check comes before the scene is
    // used.
    if (index < 0 || index >= scenes.getNumScenes() || scene == nullptr)
    {
        banner.show (RouteBanner::Tone::amber, "No scene to update", "Recall or add a scene first.", {}, 5);
        return;
    }
    juce::Component::SafePointer<MainComponent> self (this);
    // The index is the one current when the question opens; recalling another scene before
    // answering does not change which one is updated.
    effects->ask ({ "Update \"" + scene->name + "\"?", "It takes what you have now (faders, mutes, sends ...).",
                    { "Update", "Cancel" } },
                  [self, index] (int button)
                  {
                      // update() ignores a scene removed while the question was open.
                      if (button == 0 && self != nullptr)
                          self->getEngine().sceneManager.update (index);
                  });
}

// Only the record and mix-on-faders kinds have a lit state; other kinds stay dark.
bool MainComponent::userKeyLit (int index) const
{
    const auto& key = engine.userKeys.keys[(size_t) juce::jlimit (0, UserKeys::numKeys - 1, index)];
    if (key.kind == UserKey::Kind::record)
        return engine.recording.isRecording();
    // The test for 0 or above matters: a key without a target holds a negative number, which could
    // otherwise equal the -1 of no bus and light the key.
    if (key.kind == UserKey::Kind::mixOnFaders)
        return key.target >= 0 && key.target == mixSelection.mixTarget();
    return false;
}

void MainComponent::showUserKeyEditor (int key)
{
    key = juce::jlimit (0, UserKeys::numKeys - 1, key);
    // One editor exists at a time, so an open one is closed before the next is made.
    midiAndKeys.closeEditor();

    enableMidiInputs();

    auto editor = std::make_unique<UserKeyEditor> (engine, key, effects.get());
    // Taken before the editor is moved into its window. The object itself stays where it is on the
    // heap, so the reference still reaches it afterwards.
    auto& view = *editor;

    juce::Component::SafePointer<MainComponent> self (this);
    editor->onChange = [self]
    {
        if (self != nullptr)
            self->userKeysChanged();
    };
    editor->onLearn = [self] (int k)
    {
        if (self != nullptr)
            self->midiAndKeys.toggleLearning (k);
    };
    editor->isLearning = [self, key] { return self != nullptr && self->midiAndKeys.learningKey() == key; };

    halvo::telemetry::Session::get().count ("user_key_setup");

    // The limits read as minimum width and height, then maximum width and height.
    auto window = effects->openWindow (std::move (editor), { "User Key " + juce::String (key + 1), this, true,
                                                             { 520, 560, 900, 1200 } });
    midiAndKeys.setEditor (&view, window);
    // Set only now, because closing needs the window that openWindow() has just returned.
    view.onDone = [self, window]
    {
        if (self != nullptr)
            self->midiAndKeys.stopLearning();
        window->close();
    };
    // However the window goes (Done, Escape, its close button, another
    // key's editor), learning for this key ends: while it runs, incoming
    // MIDI triggers nothing else.
    window->whenClosed ([self, key]
    {
        if (self != nullptr)
            self->midiAndKeys.stopLearning (key);
    });
}

void MainComponent::userKeysChanged()
{
    userKeysBar.repaint();
    refreshInsertRows();
    refreshAll();
    // There is no editor to repaint when the change comes while none is open.
    if (auto* shown = midiAndKeys.editor())
        shown->repaint();
}
} // namespace cindral
