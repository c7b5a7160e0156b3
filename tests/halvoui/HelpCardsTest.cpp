#include "halvoui/HelpCards.h"

#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using halvoui::HelpCards;

using ui_test::useEmbeddedFonts;

juce::MouseEvent eventOn (juce::Component& c, juce::ModifierKeys mods = {})
{
    return ui_test::eventAt (c, { 2, 2 }, mods);
}

/** A window-sized component with a few explained controls, and help cards
    whose idea of the pointer the test decides. */
struct Window
{
    Window()
    {
        useEmbeddedFonts();
        top.setSize (600, 400);
        // The casts give the initialiser list one element type, which the three different classes
        // would not.
        for (auto* c : { (juce::Component*) &gain, (juce::Component*) &mute, (juce::Component*) &panel })
            top.addAndMakeVisible (c);

        gain.setBounds (20, 20, 40, 200);
        gain.setRange (-60.0, 10.0, 0.1);
        gain.setValue (-6.0);
        gain.setTooltip ("Sets the channel's level.");

        mute.setBounds (100, 20, 60, 24);
        mute.setTooltip ("Silences the channel.");

        panel.setBounds (200, 20, 300, 200);
        panel.setTooltip ("The routing of this channel.");
        panel.addAndMakeVisible (inner);
        inner.setBounds (10, 10, 50, 50);
        inner.addAndMakeVisible (deeper);
        deeper.setBounds (0, 0, 20, 20);

        // These replace the questions about the real mouse, so its position and buttons on the
        // test machine cannot change a result.
        cards.pointer.anyButtonDown = [this] { return buttonHeld; };
        cards.pointer.isOver = [] (juce::Component&) { return true; };
    }

    /** The pointer comes to rest on `c` and the timer runs out. */
    void restOn (juce::Component& c)
    {
        cards.mouseMove (eventOn (c));
        // Fires the timer only if the move started it. Calling the callback regardless would hide
        // the difference between a move that was ignored and one that was accepted. It also saves
        // waiting for the rest time.
        if (cards.isTimerRunning())
            cards.timerCallback();
    }

    // Both are needed: the card component can outlive the control it was shown for, and a target
    // alone does not mean that the card is visible.
    bool cardShown() { return cards.getShownFor() != nullptr && cards.getCard().isVisible(); }

    juce::Component top;
    juce::Slider gain { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::TextButton mute { "Mute" };
    struct Panel : juce::Component, juce::SettableTooltipClient {} panel;
    juce::Component inner, deeper;
    bool buttonHeld = false;
    // Declared last and so destroyed first, while the controls and the window that holds the card
    // still exist.
    HelpCards cards;
};

// The search starts at the component itself and climbs parents until one has help. From d it
// passes c and b and reaches a, three levels up; from e the same component is four levels up and
// is not found.
TEST (HelpCards, HelpComesFromUpToThreeLevelsUp)
{
    Window w;
    EXPECT_EQ (HelpCards::explainedBy (&w.deeper), &w.panel) << "a plain component inside a panel with a tooltip";
    EXPECT_EQ (HelpCards::explainedBy (&w.gain), &w.gain);

    juce::Component a, b, c, d;
    a.addChildComponent (b);
    b.addChildComponent (c);
    c.addChildComponent (d);
    a.getProperties().set ("help", "far up");
    EXPECT_EQ (HelpCards::explainedBy (&d), &a) << "great-grandparent";
    juce::Component e;
    d.addChildComponent (e);
    EXPECT_EQ (HelpCards::explainedBy (&e), nullptr) << "four levels up is too far";

    // The property goes before the tooltip even when empty, which lets a control with a tooltip
    // opt out of cards.
    w.gain.getProperties().set ("help", "");
    EXPECT_TRUE (HelpCards::helpTextOf (w.gain).isEmpty()) << "an empty help property hides the tooltip";
}

TEST (HelpCards, RestingShowsACardAfterTheTimer)
{
    Window w;
    w.cards.mouseMove (eventOn (w.gain));
    EXPECT_EQ (w.cards.getPending(), &w.gain);
    EXPECT_TRUE (w.cards.isTimerRunning());
    EXPECT_EQ (w.cards.getTimerInterval(), HelpCards::restMs);
    EXPECT_FALSE (w.cardShown()) << "nothing before the rest time";

    w.cards.timerCallback();
    EXPECT_TRUE (w.cardShown());
    EXPECT_FALSE (w.cards.isTimerRunning());
    EXPECT_EQ (w.cards.getCard().getParentComponent(), &w.top) << "in the same window, no window of its own";
    EXPECT_FALSE (w.cards.getCard().isOnDesktop());
    EXPECT_EQ (w.cards.getCard().value, w.gain.getTextFromValue (-6.0));

    w.cards.mouseMove (eventOn (w.gain));
    EXPECT_TRUE (w.cardShown()) << "moving within the control keeps the card";

    w.cards.mouseMove (eventOn (w.top));
    EXPECT_FALSE (w.cardShown()) << "moving off to nothing explained hides it";
    EXPECT_FALSE (w.cards.isTimerRunning());
}

// The pressed control is remembered so that a card does not come back over something just clicked.
// The memory ends when the pointer reaches another explained control, here gain, and after that
// mute gets its card again.
TEST (HelpCards, PressHidesAndMutesTheControlUntilThePointerWasElsewhere)
{
    Window w;
    w.restOn (w.mute);
    ASSERT_TRUE (w.cardShown());

    w.cards.mouseDown (eventOn (w.mute, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (w.cardShown());
    EXPECT_EQ (w.cards.getPressed(), &w.mute);

    w.cards.mouseMove (eventOn (w.mute));
    EXPECT_EQ (w.cards.getPending(), nullptr) << "no new card on the pressed control";
    EXPECT_FALSE (w.cards.isTimerRunning());

    w.restOn (w.gain);
    EXPECT_EQ (w.cards.getShownFor(), &w.gain);
    EXPECT_EQ (w.cards.getPressed(), nullptr) << "forgotten on another control";

    w.restOn (w.mute);
    EXPECT_EQ (w.cards.getShownFor(), &w.mute) << "and back again it is explained";

    // A popup click (the right button on Linux) is a press like any other.
    const auto popup = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (popup.isPopupMenu());
    w.cards.mouseDown (eventOn (w.mute, popup));
    EXPECT_FALSE (w.cardShown());
}

TEST (HelpCards, HeldButtonsWheelAndLeavingNeverLeaveACardUp)
{
    Window w;
    // A drag passes over other controls with the button down, and none of them may open a card.
    w.buttonHeld = true;
    w.restOn (w.gain);
    EXPECT_FALSE (w.cardShown()) << "a held mouse button: no card";
    w.buttonHeld = false;

    w.restOn (w.gain);
    ASSERT_TRUE (w.cardShown());
    // The wheel details are all zero, so the event alone hides the card, whatever the distance
    // scrolled.
    w.cards.mouseWheelMove (eventOn (w.gain), {});
    EXPECT_FALSE (w.cardShown());

    // Only the move is sent, not the timer, so the card is still pending when the wheel turns.
    w.cards.mouseMove (eventOn (w.mute));
    w.cards.mouseWheelMove (eventOn (w.mute), {});
    EXPECT_FALSE (w.cards.isTimerRunning()) << "the wheel cancels a pending card too";

    w.restOn (w.mute);
    ASSERT_TRUE (w.cardShown());
    w.cards.mouseExit (eventOn (w.gain));
    EXPECT_TRUE (w.cardShown()) << "leaving some other component changes nothing";
    w.cards.mouseExit (eventOn (w.mute));
    EXPECT_FALSE (w.cardShown());

    w.cards.mouseMove (eventOn (w.gain));
    w.cards.mouseExit (eventOn (w.gain));
    EXPECT_FALSE (w.cards.isTimerRunning()) << "leaving the pending control";
    EXPECT_EQ (w.cards.getPending(), nullptr);

    // The timer does start here. The pointer is asked again when it fires, which covers a pointer
    // that left with no exit event.
    w.cards.pointer.isOver = [] (juce::Component&) { return false; };
    w.restOn (w.gain);
    EXPECT_FALSE (w.cardShown()) << "the pointer has gone by the time the timer fires";
}

// Switching off has to take down the card on screen as well as stop new ones, and switching on
// again needs no other set-up.
TEST (HelpCards, SwitchedOffShowsNothingAndHidesAtOnce)
{
    Window w;
    w.restOn (w.gain);
    ASSERT_TRUE (w.cardShown());

    w.cards.setEnabled (false);
    EXPECT_FALSE (w.cardShown());
    EXPECT_FALSE (w.cards.isTimerRunning());

    w.cards.mouseMove (eventOn (w.mute));
    EXPECT_EQ (w.cards.getPending(), nullptr);

    w.cards.setEnabled (true);
    w.restOn (w.mute);
    EXPECT_TRUE (w.cardShown());
}

// A control can go away in two states: while its card is pending and while it is shown. In both
// the reference must turn null by itself, and the last rest shows that the cards still work
// afterwards.
TEST (HelpCards, ControlDeletedWhileWaitingShowsNoCard)
{
    Window w;
    auto doomed = std::make_unique<juce::TextButton> ("Solo");
    doomed->setTooltip ("Hear only this.");
    w.top.addAndMakeVisible (*doomed);
    doomed->setBounds (300, 300, 50, 20);

    w.cards.mouseMove (eventOn (*doomed));
    doomed.reset();
    w.cards.timerCallback();
    EXPECT_FALSE (w.cardShown());
    EXPECT_EQ (w.cards.getPending(), nullptr);

    auto shown = std::make_unique<juce::TextButton> ("Solo");
    shown->setTooltip ("Hear only this.");
    w.top.addAndMakeVisible (*shown);
    w.restOn (*shown);
    ASSERT_TRUE (w.cardShown());
    shown.reset();
    EXPECT_EQ (w.cards.getShownFor(), nullptr) << "weak references: nothing dangles";
    w.restOn (w.mute);
    EXPECT_EQ (w.cards.getShownFor(), &w.mute);
}

// While a dialog is modal the controls behind it cannot be used, so they get no card; a control
// inside the dialog still does.
TEST (HelpCards, NoCardUnderAModalComponent)
{
    Window w;
    juce::Component dialog;
    juce::TextButton ok ("OK");
    ok.setTooltip ("Closes the dialog.");
    dialog.addAndMakeVisible (ok);
    dialog.setBounds (0, 0, 200, 100);
    ok.setBounds (10, 10, 60, 24);
    w.top.addChildComponent (dialog);

    dialog.enterModalState (false);
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getModalComponent (0), &dialog);

    w.restOn (w.gain);
    EXPECT_FALSE (w.cardShown()) << "a control behind the dialog";
    w.restOn (ok);
    EXPECT_EQ (w.cards.getShownFor(), &ok) << "a control inside the dialog";

    dialog.exitModalState (0);
    // JUCE finishes ending a modal state in a later message, so the messages run before the next
    // rest.
    testing_support::settleMessages (10);
    w.restOn (w.gain);
    EXPECT_EQ (w.cards.getShownFor(), &w.gain);
}

// Title, value, body and how line are each chosen by their own rule. A button's text is its title
// up to 28 characters, and a longer one is dropped, not shortened. The how line depends on the
// kind of control unless the help brings its own after a bar. Spaces around the parts are trimmed.
TEST (HelpCards, WhatTheCardSays)
{
    Window w;
    const juce::String dragHow = juce::String::fromUTF8 ("Drag it \xc2\xb7 double-click to reset");

    juce::TextButton longTitle ("A button text of 29 charactrs");
    ASSERT_EQ (longTitle.getButtonText().length(), 29);
    longTitle.setTooltip ("Does a thing.");
    auto t = HelpCards::textsFor (longTitle);
    EXPECT_EQ (t.title, "") << "longer than 28: dropped";
    EXPECT_EQ (t.how, "Click");
    EXPECT_EQ (t.body, "Does a thing.");

    juce::TextButton fits ("A button text of 28 characte");
    fits.setTooltip ("x");
    EXPECT_EQ (HelpCards::textsFor (fits).title, fits.getButtonText());

    t = HelpCards::textsFor (w.gain);
    EXPECT_EQ (t.value, w.gain.getTextFromValue (-6.0));
    EXPECT_EQ (t.how, dragHow);

    w.gain.setTooltip ("Sets the level | Scroll to nudge");
    t = HelpCards::textsFor (w.gain);
    EXPECT_EQ (t.body, "Sets the level");
    EXPECT_EQ (t.how, "Scroll to nudge") << "the help's own how line wins, even on a slider";

    w.gain.setTooltip ("a | b | c");
    EXPECT_EQ (HelpCards::textsFor (w.gain).how, "b") << "a part after a second bar is not shown";

    // The properties go before what the control itself offers: this value replaces the slider's
    // own text.
    w.gain.getProperties().set ("helpValue", "-6.0 dB");
    w.gain.getProperties().set ("helpTitle", "Fader");
    w.gain.setTooltip ("Level");
    t = HelpCards::textsFor (w.gain);
    EXPECT_EQ (t.value, "-6.0 dB");
    EXPECT_EQ (t.title, "Fader");

    juce::ComboBox box ("Input");
    box.setTooltip ("  Where the channel listens.  ");
    t = HelpCards::textsFor (box);
    EXPECT_EQ (t.title, "Input") << "the component's name";
    EXPECT_EQ (t.how, "Click to choose");
    EXPECT_EQ (t.body, "Where the channel listens.");

    // A label has no tooltip here, so the help property alone supplies the body. With no name and
    // no text its title stays empty.
    juce::Label label;
    label.getProperties().set ("help", "Shows the name.");
    label.getProperties().set ("helpHow", "Double-click to rename");
    t = HelpCards::textsFor (label);
    EXPECT_EQ (t.how, "Double-click to rename");
    EXPECT_EQ (t.title, "");
}

// The width is 292 or the window's width, whichever is less, minus 12: 1000 gives 280 and 200
// gives 188. The height is the sum of the parts present, so a how line adds 22 and a missing title
// takes away 24. The fonts come first because wrapping depends on them.
TEST (HelpCards, CardSize)
{
    useEmbeddedFonts();
    HelpCards::Texts texts { "Gain", "", "Short.", "" };
    const auto bare = HelpCards::cardSizeFor (texts, 1000);
    EXPECT_EQ (bare.x, 280) << "292 less 12";

    texts.how = "Click";
    EXPECT_EQ (HelpCards::cardSizeFor (texts, 1000).y, bare.y + 22);
    texts.title = {};
    EXPECT_EQ (HelpCards::cardSizeFor (texts, 1000).y, bare.y + 22 - 24);
    EXPECT_EQ (HelpCards::cardSizeFor (texts, 200).x, 188) << "a narrow window";

    texts.body = "A much longer text that has to wrap over several lines in the card, because it explains a lot.";
    // The title is still empty and the how line still set, hence -24 + 22; the 12 on top asks for
    // real growth from wrapping.
    EXPECT_GT (HelpCards::cardSizeFor (texts, 1000).y, bare.y - 24 + 22 + 12);
}

// The card goes 6 below the anchor: 100 + 20 + 6 = 126, centred at 120 - 200 / 2 = 20. At y 300 it
// would end at 406, past the 394 allowed, so it goes above: 300 - 6 - 80 = 214. If neither fits it
// stands 8 beside the anchor, level with its top, right before left. Last, it is kept 6 inside the
// window and cut if larger: 200 - 12 = 188.
TEST (HelpCards, PlacementTable)
{
    using R = juce::Rectangle<int>;
    const juce::Point<int> size { 200, 80 }, window { 600, 400 };
    struct Case { R anchor; juce::Point<int> size, window; R expected; const char* why; };
    const Case cases[] {
        { { 100, 100, 40, 20 }, size, window, { 20, 126, 200, 80 }, "below, centred" },
        { { 100, 300, 40, 20 }, size, window, { 20, 214, 200, 80 }, "near the bottom: above" },
        { { 100, 10, 40, 380 }, size, window, { 148, 10, 200, 80 }, "a window too short for either: beside, right" },
        { { 500, 10, 40, 380 }, size, window, { 292, 10, 200, 80 }, "no room to the right: beside, left" },
        { { 0, 100, 20, 20 }, size, window, { 6, 126, 200, 80 }, "kept 6 px inside on the left" },
        { { 580, 100, 20, 20 }, size, window, { 394, 126, 200, 80 }, "and on the right" },
        { { 10, 10, 20, 20 }, { 300, 300 }, { 200, 150 }, { 6, 6, 188, 138 }, "a window smaller than the card cuts it" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HelpCards::place (c.anchor, c.size, c.window), c.expected) << c.why;
}

// The anchor is in the window's coordinates: the strip's 100, 50 plus the fader's 10, 40 give 110,
// 90. A label 10 below the fader joins it, so the height becomes 200 + 10 + 14 = 224; it has to be
// both near and in line. helpArea on a parent overrides all this with the parent's own bounds.
TEST (HelpCards, AnchorTakesInSmallParentsAndLabels)
{
    juce::Component top, strip, holder;
    top.setSize (600, 400);
    top.addAndMakeVisible (strip);
    strip.setBounds (100, 50, 200, 300);

    juce::Slider fader;
    strip.addAndMakeVisible (fader);
    fader.setBounds (10, 40, 60, 200);
    EXPECT_EQ (HelpCards::anchorFor (fader, top), juce::Rectangle<int> (110, 90, 60, 200)) << "large: as it is";

    juce::TextButton small;
    strip.addAndMakeVisible (small);
    small.setBounds (10, 10, 30, 20);
    EXPECT_EQ (HelpCards::anchorFor (small, top), juce::Rectangle<int> (110, 44, 30, 52)) << "small: 16 more above and below";

    juce::Label caption;
    strip.addAndMakeVisible (caption);
    caption.setBounds (10, 250, 60, 14);
    EXPECT_EQ (HelpCards::anchorFor (fader, top), juce::Rectangle<int> (110, 90, 60, 224)) << "a label just below joins";
    caption.setBounds (10, 262, 60, 14);
    EXPECT_EQ (HelpCards::anchorFor (fader, top), juce::Rectangle<int> (110, 90, 60, 200)) << "22 px below is too far";
    caption.setTopLeftPosition (200, 250);
    EXPECT_EQ (HelpCards::anchorFor (fader, top).getWidth(), 60) << "not overlapping horizontally";

    strip.getProperties().set ("helpArea", true);
    EXPECT_EQ (HelpCards::anchorFor (fader, top), juce::Rectangle<int> (100, 50, 200, 300)) << "helpArea: the whole strip";

    // A parent little larger than its control counts as the control.
    top.addAndMakeVisible (holder);
    holder.setBounds (300, 100, 50, 30);
    juce::TextButton knob;
    holder.addAndMakeVisible (knob);
    knob.setBounds (5, 5, 20, 20);
    // The left edge and the width are the holder's. The height reaches 16 above and below the
    // knob, which lies from 105 to 125 in the window, so it runs from 89 to 141.
    EXPECT_EQ (HelpCards::anchorFor (knob, top), juce::Rectangle<int> (300, 89, 50, 52));
}

TEST (HelpCards, CardPaintsItsAccentAndStaysInsideTheWindow)
{
    Window w;
    // The control ends at 394, close to the bottom and right edges, so the card has to go above it
    // and be pushed left.
    w.mute.setBounds (540, 370, 50, 24);
    w.restOn (w.mute);
    ASSERT_TRUE (w.cardShown());

    const auto card = w.cards.getCard().getBounds();
    EXPECT_LT (card.getBottom(), w.mute.getY()) << "near the bottom edge: above the control";
    EXPECT_LE (card.getRight(), 600 - 6);

    const auto image = w.top.createComponentSnapshot (w.top.getLocalBounds(), false);
    const auto accent = image.getPixelAt (card.getX() + 28, card.getY() + 2);
    // Asks for a strong red well above the blue and not for an exact colour, so a small change of
    // shade passes.
    EXPECT_GT (accent.getRed(), 150) << "the gold bar";
    EXPECT_GT (accent.getRed(), accent.getBlue() + 40);

    ui_test::keepShot (image, "help-card.png");
}

// The instance belongs to the whole process, so this only holds if no earlier test left one
// installed. A second install keeps the same object and just changes whether it is enabled, so
// pointers to it stay valid until removal.
TEST (HelpCards, InstalledOnceAndRemovedAtShutdown)
{
    ASSERT_EQ (halvoui::helpInstance(), nullptr) << "nothing until start-up installs it";

    halvoui::installHelpCards (false);  // the setting said off
    auto* instance = halvoui::helpInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (instance->isEnabled());

    halvoui::installHelpCards (true);
    EXPECT_EQ (halvoui::helpInstance(), instance) << "one instance for the process";
    EXPECT_TRUE (instance->isEnabled());

    halvoui::removeHelpCards();
    EXPECT_EQ (halvoui::helpInstance(), nullptr);
    halvoui::removeHelpCards();  // twice is harmless
}
} // namespace
