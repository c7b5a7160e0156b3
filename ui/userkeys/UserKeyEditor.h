#pragma once

#include "model/UserKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cindral
{
class AudioEngine;
class WindowEffects;

/** Sets up one user key: name, colour, kind, what it acts on, how it behaves
    and what presses it. There is no copy of the key and no Apply: every
    control writes straight into the engine's key record as it changes, so the
    key works while it is being set up; "Done" only asks to close. Message
    thread. */
class UserKeyEditor : public juce::Component,
                      private juce::Timer
{
public:
    /** `key` outside 0..7 is taken as the nearest of them. Its menus show
        through `effects`, or straight on the screen without one. */
    UserKeyEditor (AudioEngine& engine, int key, WindowEffects* effects = nullptr);
    ~UserKeyEditor() override;

    /** The key changed in a way other views show. */
    std::function<void()> onChange;
    /** "Done" was pressed. */
    std::function<void()> onDone;
    /** "Learn" was pressed: start or stop learning a trigger for this key. */
    std::function<void (int key)> onLearn;
    /** Whether the owner is learning a trigger for this key now. */
    std::function<bool()> isLearning;
    /** The MIDI output devices present now; tests put their own list here. */
    std::function<juce::StringArray()> midiOutputNames;

    /** Switches the key to another kind (nothing when it already has it). */
    void setKind (UserKey::Kind kind);

    /** Brings every control in line with the key; cheap enough for 200 ms. */
    void update();

    /** Refills the target list box and the MIDI output controls. */
    void fillTargets();

    /** The "Pick every..." menu. */
    void showPickEvery();

    /** The distinct plug-in names with their counts, in the menu's order. */
    std::vector<std::pair<juce::String, int>> pickEveryEntries();

    /** Chooses every plug-in with exactly this name (a "Pick every..." entry). */
    void pickEvery (const juce::String& pluginName);

    /** "Clear": drops every plug-in and delay, switching them back on first. */
    void clearPlugins();

    /** Empties the key ("Empty this key"). */
    void emptyKey();

    int keyIndex() const noexcept { return index; }
    UserKey& key();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    class Kinds;
    class List;
    class Channels;
    struct Parts;

    /** The child components, for the owner's tests. */
    Parts& parts() noexcept { return *p; }

private:
    /** The constructor's steps, in its order. */
    void styleTexts();
    void fillFields();
    void fillChoices();
    void wireKeyControls();
    void wireTriggerControls();
    void wireOutputControls();
    void addParts();
    void timerCallback() override;
    void changed();
    void switchPluginsBackOn();
    void showKindInFull();
    void layoutRightPanel (int w, int h);
    void fillMidiOut();

    AudioEngine& engine;
    const int index;
    std::unique_ptr<WindowEffects> screen;
    WindowEffects& effects;
    std::unique_ptr<Parts> p;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserKeyEditor)
};
} // namespace cindral
