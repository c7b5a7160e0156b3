#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace halvoui
{
/** The hover help of the whole program. When the pointer rests on a control
    for 450 ms, a card next to it in the same window explains it: an
    upper-case title with the current value at the right, a few lines of
    text and a last line that says how to use it. One instance watches every
    mouse event as a global mouse listener; views only set a tooltip or the
    component properties "help", "helpTitle", "helpHow", "helpValue",
    "helpArea" and "isLabel". Message thread only. */
class HelpCards : public juce::MouseListener,
                  public juce::Timer
{
public:
    /** The card itself: never a window of its own, always on top, and
        transparent to clicks so that the controls underneath keep working. */
    class Card : public juce::Component
    {
    public:
        Card();
        void paint (juce::Graphics&) override;

        juce::String title, value, body, how;
    };

    /** What a card says. */
    struct Texts
    {
        juce::String title, value, body, how;
    };

    static constexpr int restMs = 450;
    static constexpr int maxTitleLength = 28;

    HelpCards();
    ~HelpCards() override;

    bool isEnabled() const { return enabled; }
    /** Switching off hides a shown card at once. */
    void setEnabled (bool shouldBeEnabled);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback() override;

    Card& getCard() { return card; }
    juce::Component* getPending() const { return pending.get(); }
    juce::Component* getShownFor() const { return shownFor.get(); }
    juce::Component* getPressed() const { return pressed.get(); }

    /** The real pointer's state; tests stand in for it. */
    struct Pointer
    {
        std::function<bool()> anyButtonDown;
        std::function<bool (juce::Component&)> isOver;  ///< over the component or one of its children
    };
    Pointer pointer;

    /** The help text of a component: its "help" property (even when empty),
        else its tooltip, else nothing. */
    static juce::String helpTextOf (juce::Component&);

    /** The first of `component` and its three nearest ancestors with help text. */
    static juce::Component* explainedBy (juce::Component* component);

    /** What the card for `component` says; all empty when it has no help. */
    static Texts textsFor (juce::Component& component);

    /** The card's size in a window `topWidth` wide. */
    static juce::Point<int> cardSizeFor (const Texts&, int topWidth);

    /** The area the card must not cover: the control, grown when small, with
        its parent when that is little more than the control (or asks for it
        with "helpArea"), and the labels beside it. In `top`'s coordinates. */
    static juce::Rectangle<int> anchorFor (juce::Component& component, juce::Component& top);

    /** Where a card of `size` goes for `anchor` in a window of `topSize`:
        below, else above, else beside; always 6 px inside the window. */
    static juce::Rectangle<int> place (juce::Rectangle<int> anchor, juce::Point<int> size, juce::Point<int> topSize);

private:
    void hideCard();
    void showCardFor (juce::Component&);

    Card card;
    juce::WeakReference<juce::Component> pending, shownFor, pressed;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpCards)
};

/** The installed instance, or null; every user outside the cards goes
    through it and does nothing when there is none. */
HelpCards* helpInstance();

/** Start-up, once the main window exists: makes the instance (when there is
    none), registers it for every mouse event and applies the "helpCards"
    setting. */
void installHelpCards (bool enabled);

/** Shutdown, before the main window goes. */
void removeHelpCards();
} // namespace halvoui
