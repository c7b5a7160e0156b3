#pragma once

#include "ui/setup/RoutingRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace cindral
{
class AudioEngine;
class MixerActions;
class WindowEffects;

/** One screen of where every channel comes from and goes to, and what each
    device output carries, as clickable chips. A channel's chips open the
    main window's own input and output menus; an output's chip offers every
    source it can carry and moves the chosen one there. Polls the engine
    every 400 ms: chips are recreated only when the layout signature
    changes, otherwise only their texts follow. Never closes itself. */
class RoutingPanel : public juce::Component,
                     private juce::Timer
{
public:
    /** A chip: a button with a chevron that draws its text amber when it warns. */
    class Chip : public juce::Button
    {
    public:
        Chip() : juce::Button ({}) {}
        void paintButton (juce::Graphics& g, bool over, bool down) override;
        bool warn = false, dim = false;
    };

    /** The scrolling rows of channels and outputs. */
    class Content : public juce::Component
    {
    public:
        /** Its output menus show through `effects`. */
        Content (AudioEngine& engine, MixerActions& actions, WindowEffects& effects);

        juce::String signature() const;
        void rebuild();
        void refresh();
        void outputMenu (int output, juce::Component& chip);

        void paint (juce::Graphics& g) override;
        void resized() override;

        AudioEngine& engine;
        MixerActions& actions;
        WindowEffects& effects;
        std::function<void()> onChanged;
        std::vector<int> rows;
        std::vector<std::unique_ptr<Chip>> inputChips, outputChips, carryChips;
        juce::String lastSignature;
        int split = 0;
        int rebuilds = 0;   ///< for tests

        /** The menu the last outputMenu call showed, and what its items offer. */
        juce::PopupMenu lastMenu;
        std::vector<outputs::Source> lastOffered;
        /** Carries out a result of the menu for output `q` built on `offered`. */
        void menuResult (int q, const std::vector<outputs::Source>& offered, int result);

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** Its menus show through `effects`, or straight on the screen without one. */
    RoutingPanel (AudioEngine& engine, MixerActions& actions, WindowEffects* effects = nullptr);
    ~RoutingPanel() override;

    std::function<void()> onChanged, onClose;

    void paint (juce::Graphics& g) override;
    void resized() override;

    Content& content() noexcept { return *body; }
    juce::Viewport& viewport() noexcept { return view; }
    juce::TextButton& doneButton() noexcept { return done; }

    /** One poll, as the timer does it. */
    void poll() { timerCallback(); }

private:
    void timerCallback() override;

    AudioEngine& engine;
    MixerActions& actions;
    std::unique_ptr<WindowEffects> screen;
    WindowEffects& effects;
    std::unique_ptr<Content> body;
    juce::Viewport view;
    juce::TextButton done { "Done" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingPanel)
};
} // namespace cindral
