#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
class SceneManager;

/** The scene bar in the top bar: a label box telling where the show stands
    (position and count, the current and the next scene, the fade under way),
    a back button and GO. Clicking the label box asks the owner to open the
    scene list. The owner calls `updateButtons` and repaints whenever the
    scenes change. Message thread. */
class SceneBar : public juce::Component
{
public:
    explicit SceneBar (SceneManager& scenes);
    ~SceneBar() override;

    /** The label box was clicked: the owner opens the scene list. */
    std::function<void()> onOpenList;

    SceneManager& scenes;
    juce::TextButton backButton { juce::String::charToString ((juce::juce_wchar) 0x25C0) };
    juce::TextButton goButton { "GO" };
    juce::Rectangle<int> labelBox;

    /** -1 while no fade runs, else 0-1; written by the owner's timer. */
    float fadeProgress = -1.0f;

    /** Back enabled above the first scene, GO while a next scene exists. */
    void updateButtons();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // What the bar decides, as pure functions for tests.

    static bool backEnabled (int count, int current);
    static bool goEnabled (int count, int current);
    /** The next scene's index, or -1 (with none current, the first). */
    static int nextIndex (int count, int current);
    /** "SCENES", "3 SCENES", "1 SCENE" or "SCENE 2 OF 3". */
    static juce::String positionText (int count, int current);
    /** "Press GO to start" or "Click to add scenes" while no scene is current. */
    static juce::String idleText (int count);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneBar)
};
} // namespace cindral
