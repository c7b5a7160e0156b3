#pragma once

#include "ui/NoticeOrder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cindral
{
/** The main window's one transient notice strip: a coloured tone, a bold
    title, a one-line detail, action buttons and a close button. It can hide
    itself after a number of seconds. The owner places it; the banner never
    decides where it sits. Message thread only. */
class RouteBanner : public juce::Component,
                    public juce::SettableTooltipClient,
                    public juce::Timer
{
public:
    /** Only the colour depends on it; any other value is drawn as brass
        (the fixed type makes every int a value of it). */
    enum Tone : int
    {
        brass = 0,  ///< information, hints and offers
        green = 1,  ///< something succeeded
        amber = 2   ///< a problem, or a question that needs the user
    };

    struct Action
    {
        juce::String label;
        std::function<void()> callback;  ///< may be empty: the button only hides the banner
        /** Set for an offer that lapses (an Undo): its button is shown only
            while this answers true and, for a notice with a time that
            waited behind another, only within that time from its arrival. */
        std::function<bool()> stillApplies = {};
    };

    RouteBanner();
    ~RouteBanner() override;

    /** Called when the banner goes from hidden to shown and after it hides. */
    std::function<void()> onVisibilityChange;

    /** Replaces everything the banner shows and makes it visible. `seconds`
        of 1 or more (re)starts the countdown to hiding; 0 or less keeps the
        banner until the user closes it or presses an action.

        A take-ended notice on screen is not replaced by an ordinary one: an
        ordinary notice waits and shows, with its full time, once the
        take-ended one is closed; an amber one (a problem) goes in front and
        the take-ended notice comes back after it (notices::arrive). */
    void show (Tone tone, const juce::String& title, const juce::String& detail,
               std::vector<Action> actions, int seconds, notices::Kind kind = notices::Kind::ordinary);

    /** A new take started: a take-ended notice on screen has said its piece
        and goes (the notice waiting behind it shows). */
    void takeStarted();

    Tone getTone() const { return tone; }
    const juce::String& getTitle() const { return title; }
    const juce::String& getDetail() const { return detail; }
    notices::Kind getKind() const { return current.kind; }
    /** The title of the notice waiting behind the one on screen; empty when none waits. */
    juce::String getWaitingTitle() const { return waiting ? waiting->title : juce::String(); }
    int getNumActionButtons() const { return buttons.size(); }
    juce::TextButton* getActionButton (int index) const { return buttons[index]; }
    juce::TextButton& getCloseButton() { return close; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** The tone's colour under the current skin. */
    static juce::Colour toneColour (Tone tone);

    /** A notice's panel: the raised body washed with the tone, its edge and
        the stripe on the left. Other notice boxes draw theirs the same way. */
    static void paintPanel (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour tone);

    /** Where the close button and the action buttons go in a banner of
        `width` × `height`, given the widths of the action labels. */
    struct Layout
    {
        juce::Rectangle<int> close;
        std::vector<juce::Rectangle<int>> actions;
    };
    static Layout layoutFor (int width, int height, const std::vector<int>& labelWidths);

    /** The title and detail boxes, given the smallest x of all buttons. */
    struct TextBoxes
    {
        juce::Rectangle<int> title, detail;
    };
    static TextBoxes textBoxesFor (int height, int leftmostButtonX, int titleWidth);

private:
    /** One notice as show() was given it; kept so that it can wait and come back. */
    struct Notice
    {
        Tone tone = brass;
        juce::String title, detail;
        std::vector<Action> actions;
        int seconds = 0;
        notices::Kind kind = notices::Kind::ordinary;
        juce::uint32 arrivedMs = 0;   ///< when show() was given it
    };

    void display (Notice notice);
    void hide();

    Tone tone = brass;
    juce::String title, detail;
    Notice current;
    std::optional<Notice> waiting;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::TextButton close;

    // Buttons replaced by a show() that ran inside one of their own clicks:
    // they are deleted on a later message, never under their own click.
    std::vector<std::unique_ptr<juce::TextButton>> retired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RouteBanner)
};
} // namespace cindral
