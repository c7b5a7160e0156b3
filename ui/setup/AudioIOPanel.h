#pragma once

#include "ui/setup/PatchRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace cindral
{
class AudioEngine;

/** The audio I/O window's content: two tabs (which device inputs each
    channel, Main and each mix hears; which outputs they go to) around the
    patch grid, buttons to add and remove channels and mixes and to put
    everything back to 1 to 1, and a status line. Layout changes (adding,
    removing, stereo) are the owner's through the callbacks; after one it
    rebuilds the grid (`grid().rebuild()`), repaints, calls the grid's
    `onHeadersChanged` and `updateButtons()`. Never closes itself. */
class AudioIOPanel : public juce::Component,
                     private juce::Timer
{
public:
    /** The patch grid: rows of channels, Main and the mixes against the
        device's inputs or outputs, 34 px a column. */
    class Grid : public juce::Component,
                 public juce::TooltipClient
    {
    public:
        explicit Grid (AudioEngine& engine);

        void rebuild();
        void updateUsed();
        void done();

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        juce::String getTooltip() override;

        patch::Tab tab() const { return showingOutputs ? patch::Tab::outputs : patch::Tab::inputs; }
        int columns() const { return patch::columnCount (engine, tab()); }
        const juce::StringArray& usedList() const { return showingOutputs ? outputsUsed : inputsUsed; }

        /** The row-label pane's click, at x within the pane and y within the grid. */
        void labelClicked (int x, int gridY, juce::ModifierKeys mods);

        AudioEngine& engine;
        bool showingOutputs = false;
        std::set<int> selection;
        std::array<float, 128> levels {};
        juce::Point<int> viewPosition;
        juce::StringArray inputsUsed, outputsUsed;
        std::vector<patch::Row> rows;
        juce::String message;

        std::function<void()> onChanged, onSelectionChanged, onHeadersChanged;
        std::function<void (int)> onStereoClicked;
        std::function<void (const juce::String&)> onMessage;

    private:
        void changedAfterWrite();
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Grid)
    };

    /** A header beside the grid: row labels (0), column numbers (1), corner (2). */
    class Pane : public juce::Component
    {
    public:
        Pane (Grid& grid, int kind);

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

        Grid& grid;
        const int kind;
        std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onWheel;

    private:
        void paintRowLabels (juce::Graphics& g);
        void paintColumnNumbers (juce::Graphics& g);
        void paintCorner (juce::Graphics& g);
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pane)
    };

    /** The viewport that scrolls the grid and tells the panes. */
    class Port : public juce::Viewport
    {
    public:
        void visibleAreaChanged (const juce::Rectangle<int>& area) override
        {
            if (onScrolled)
                onScrolled (area);
        }
        std::function<void (const juce::Rectangle<int>&)> onScrolled;
    };

    AudioIOPanel (AudioEngine& engine, int tab);
    ~AudioIOPanel() override;

    std::function<void()> onChanged, onClose;
    std::function<void (bool)> onAddChannel;
    std::function<void()> onAddSeveral;
    std::function<void (juce::Array<int>)> onRemoveChannels;
    std::function<void (int)> onStereoToggled;
    std::function<void (bool)> onAddMix;
    std::function<void (int)> onRemoveMix;
    std::function<void()> onResetOutputs;

    /** 0 inputs; any value above 0 the outputs. */
    void showTab (int tab);
    void updateButtons();
    void showStatus();

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getTab() const noexcept { return tab; }
    Grid& grid() noexcept { return *patchGrid; }
    Pane& rowLabels() noexcept { return *labels; }
    Pane& columnNumbers() noexcept { return *numbers; }
    Pane& corner() noexcept { return *cornerPane; }
    Port& viewport() noexcept { return port; }
    juce::Label& statusLabel() noexcept { return status; }
    juce::TextButton& inputsButton() noexcept { return inputsTab; }
    juce::TextButton& outputsButton() noexcept { return outputsTab; }
    juce::TextButton& doneButton() noexcept { return done; }
    juce::TextButton& addMonoButton() noexcept { return addMono; }
    juce::TextButton& addStereoButton() noexcept { return addStereo; }
    juce::TextButton& addSeveralButton() noexcept { return addSeveral; }
    juce::TextButton& removeButton() noexcept { return remove; }
    juce::TextButton& resetButton() noexcept { return reset; }

    /** One 66 ms tick (status timeout, level dots); `nowMs` replaces the clock. */
    void tick (juce::uint32 nowMs);
    juce::uint32 statusShownAt = 0;
    int levelRepaints = 0;   ///< level-strip repaints asked for, for tests

private:
    void timerCallback() override;
    void resetInputs();
    void pressRemove();

    AudioEngine& engine;
    int tab = 0;
    juce::TextButton inputsTab { "Inputs" }, outputsTab { "Outputs" }, done { "Done" }, addMono { "+ Add mono" },
        addStereo { "+ Add stereo" }, addSeveral { "Add several..." }, remove { "Remove" }, reset { "Reset to 1 to 1" };
    juce::Label status;
    std::unique_ptr<Grid> patchGrid;
    std::unique_ptr<Pane> labels, numbers, cornerPane;
    Port port;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioIOPanel)
};
} // namespace cindral
