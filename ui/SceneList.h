#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
class SceneManager;
class WindowEffects;

/** The running order, shown in a call-out box under the scene bar: one row
    per scene with its number, name, fade and NOW / NEXT badge; buttons to
    store the mix as a new scene or overwrite the current one; a menu per
    scene; and two buttons that learn the MIDI triggers of GO and Back.
    Every edit goes through the scene manager, whose change callback the
    owner has set (it calls `refresh` on the open list). Message thread. */
class SceneListPanel : public juce::Component,
                       public juce::ListBoxModel
{
public:
    /** Its menus and the rename question are shown through `effects`. */
    SceneListPanel (SceneManager& scenes, juce::PropertiesFile& settings, WindowEffects& effects);
    ~SceneListPanel() override;

    /** Starts learning the trigger of GO (true) or Back (false). */
    std::function<void (bool go)> onLearn;
    /** The text that names the trigger bound to GO (true) or Back. */
    std::function<juce::String (bool go)> learnLabel;

    SceneManager& scenes;
    juce::PropertiesFile& settings;
    WindowEffects& effects;
    juce::ListBox list;
    juce::TextButton storeButton { "+ Store current mix" };
    juce::TextButton updateButton { "Update current" };
    juce::TextButton learnGoButton, learnBackButton;

    /** Shows the list only when scenes exist, enables "Update current" while
        a scene is current and renews the learn buttons' texts. */
    void refresh();

    void showSceneMenu (int index);
    void renameScene (int index);

    /** The menu's effect for item `id` on scene `index`; stale indices and
        unknown ids do nothing. Public so that tests reach it without a menu. */
    void applyMenuResult (int index, int id);

    void paint (juce::Graphics&) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    //==============================================================================
    // Texts, as pure functions for tests.

    /** "Cut", "0.5 s fade", "2.0 s fade", "12 s fade". */
    static juce::String fadeText (double seconds);
    /** The ticked fade menu item (100-106) for a fade, or 0 when none is. */
    static int tickedFadeItem (double seconds);
    /** The seconds of fade menu item 100-106; -1 for any other id. */
    static double fadeForItem (int id);
    /** A trigger text "kind:channel:number" as "note C3 (ch 1)", "CC 64 (ch 16)"
        or "program 1 (ch 2)"; "not set" when it is not three parts. */
    static juce::String triggerText (const juce::String& trigger);
    /** The learn button's label: "press it now..." while that target learns. */
    static juce::String learnText (bool go, int learnTarget, const juce::String& trigger);

    /** Menu item ids. */
    enum MenuItem
    {
        recallNow = 1,
        updateScene = 2,
        renameItem = 3,
        recallPlugins = 4,
        moveUp = 5,
        moveDown = 6,
        deleteScene = 7,
        fadeCut = 100
    };

private:
    void store();
    void updateCurrent();
    bool inMenuStrip (const juce::MouseEvent&) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SceneListPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneListPanel)
};
} // namespace cindral
