#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
class AudioEngine;
struct UserKey;

/** The row of eight user key pads under the caption "USER KEYS". A click
    presses a key for as long as the button is held; a right-click (or
    Ctrl-click), or a click on an empty pad, asks for the key's editor. A
    delay-tap key flashes on its beat. Message thread. */
class UserKeysBar : public juce::Component,
                    public juce::TooltipClient,
                    public juce::Timer
{
public:
    /** Starts the 50 ms beat timer and repaints on mouse activity. */
    explicit UserKeysBar (AudioEngine& engine);
    ~UserKeysBar() override;

    /** Called with a key index when that key is to be set up; may be empty. */
    std::function<void (int)> onEditKey;

    /** The high-resolution millisecond counter; tests put their own clock here. */
    std::function<double()> clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    /** The pad under a point in bar coordinates, or -1. */
    int keyAt (juce::Point<int> p) const;

    int getPressedKey() const noexcept { return pressedKey; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    //==============================================================================
    // The decisions, as pure functions.

    /** Pad width for a bar `width` px wide (0 from 152 px down, at most 112). */
    static int padWidth (int width) noexcept;

    /** Pad i of a bar of the given size. */
    static juce::Rectangle<int> padBounds (int i, int width, int height) noexcept;

    /** A click that asks for a menu: the right button, or the left with Ctrl
        (JUCE's isPopupMenu() on Linux knows only the right button). */
    static bool isPopupClick (const juce::ModifierKeys& mods) noexcept;

    /** How a pad looks. */
    struct Look
    {
        juce::Colour fill, outline, text;
        bool lit = false, dashed = false, tap = false;
    };
    static Look lookFor (const UserKey& key, bool lit, bool flash);

    /** True when a delay-tap key at `bpm` is in its 100 ms beat flash at `nowMs`. */
    static bool inBeatFlash (double nowMs, double bpm) noexcept;

    /** The small text at a pad's right end, or empty. */
    static juce::String detailFor (const UserKey& key);

    /** The pad's label. */
    static juce::String labelFor (const UserKey& key, int index, bool dashed);

    /** A fill moved part of the way towards white (press 0.8695652, hover 0.9433963). */
    static juce::Colour lighten (juce::Colour c, double keep) noexcept;

    /** The tooltip for key `index`, or the bar's general one for -1. */
    juce::String tooltipFor (int index) const;

    /** The detail's width and the label's width inside a text area. */
    static void splitText (float areaWidth, float detailTextWidth, bool hasDetail,
                           float& detailWidth, float& labelWidth) noexcept;

    void timerCallback() override;

private:
    bool flashing (const UserKey& key, double nowMs) const;

    AudioEngine& engine;
    int pressedKey = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserKeysBar)
};
} // namespace cindral
