#pragma once

#include "ui/main/WindowEffects.h"
#include "ui/userkeys/MidiSender.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>

namespace cindral
{
class AudioEngine;

/** The main window's MIDI and user keys: the scene Go and Back bindings and
    their learning, the user key whose trigger is being learned, the one
    user key editor, the F keys held down and the MIDI outputs that "Send
    MIDI" keys use.

    What it decides needs only the engine; what the window shows in answer
    (the scene bar, the banner, the keys bar) stays with the window, which
    asks here and follows the answer. Message thread, except
    isLearningKey(), which the MIDI thread reads. */
class MidiKeys
{
public:
    explicit MidiKeys (AudioEngine& engine);

    //==============================================================================
    // The scene bindings

    /** Which scene binding takes the next MIDI message as its trigger. */
    enum class SceneLearn { none = 0, go = 1, back = 2 };

    /** The trigger text of the Go (or Back) binding; empty when unset. */
    juce::String sceneTrigger (bool go) const { return go ? goTrigger : backTrigger; }
    /** Sets a binding's trigger (as read from the settings). */
    void setSceneTrigger (bool go, const juce::String& text) { (go ? goTrigger : backTrigger) = text; }

    void learnSceneTrigger (SceneLearn which) { sceneLearn.store (which); }
    SceneLearn sceneLearning() const { return sceneLearn.load(); }

    /** What a scene binding made of a message's key text. */
    enum class SceneKey { nothing, learnedGo, learnedBack, go, back };

    /** Takes a message's key text: the binding that was learning keeps it
        (and learning ends); otherwise Go or Back when it is their trigger
        (one bound to both goes forward). Neither recalls anything. */
    SceneKey takeSceneKeyText (const juce::String& text);

    //==============================================================================
    // Learning a user key's MIDI trigger

    /** The key learning a trigger, -1 for none. */
    int learningKey() const { return keyLearn.load(); }
    /** Whether a key is learning: a message then goes to it, not to the scene bindings. */
    bool isLearningKey() const { return keyLearn.load() >= 0; }
    /** Starts learning for `key`, or stops when `key` was learning (the editor's learn button). */
    void toggleLearning (int key);
    void stopLearning() { keyLearn.store (-1); }
    /** Stops learning only when `key` is the one learning (its editor went). */
    void stopLearning (int key);

    /** Carries a trigger-kind message to the user keys at `nowMs`: a key
        that is learning takes it; otherwise it presses or releases the key
        it matches. The keys' onChange runs when they changed. */
    void applyTrigger (const juce::MidiMessage& message, double nowMs);

    //==============================================================================
    // The F keys

    /** F`f` went down: presses the first user key bound to it and holds it
        until released; true when a key took it (a repeat while held too). */
    bool pressFunctionKey (int f, double nowMs);

    /** Releases, on every user key bound to it, each held F key that
        `isDown` (given its JUCE key code) no longer reports down; true when
        any was released. */
    bool releaseFunctionKeys (const std::function<bool (int keyCode)>& isDown);

    //==============================================================================
    // "Send MIDI" keys and plug-ins keys

    /** Sends a "Send MIDI" key's message. */
    userkeys::MidiSender::Sent send (const UserKey& key) { return sender.send (key); }
    /** Where those messages go; tests put their own output here. */
    userkeys::MidiSender& midiSender() { return sender; }

    /** Lights each plug-ins key whose plug-ins are all bypassed; true when any changed. */
    bool relightPluginKeys();

    //==============================================================================
    // The one user key editor

    juce::Component* editor() const { return shownEditor.getComponent(); }
    void setEditor (juce::Component* editor, std::shared_ptr<WindowEffects::OpenedWindow> window)
    {
        shownEditor = editor;
        editorWindow = std::move (window);
    }
    /** Closes the editor's window, if one is open. */
    void closeEditor()
    {
        if (auto window = std::move (editorWindow))
            window->close();
    }
    /** Deletes the editor's window at once, the editor with it (the main
        window's teardown: the message loop may not run again). */
    void deleteEditorWindow()
    {
        if (auto window = std::move (editorWindow))
            delete window->desktopWindow();
    }

private:
    bool sendToOutput (const juce::String& device, const juce::MidiMessage& message);

    AudioEngine& engine;
    std::atomic<SceneLearn> sceneLearn { SceneLearn::none };
    juce::String goTrigger, backTrigger;
    std::atomic<int> keyLearn { -1 };
    juce::Component::SafePointer<juce::Component> shownEditor;
    std::shared_ptr<WindowEffects::OpenedWindow> editorWindow;
    /** The F keys whose press fired a user key, held until released. */
    std::array<bool, 8> functionKeyHeld {};
    std::map<juce::String, std::unique_ptr<juce::MidiOutput>> midiOutputs;
    userkeys::MidiSender sender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeys)
};
} // namespace cindral
