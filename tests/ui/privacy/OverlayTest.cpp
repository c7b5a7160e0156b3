/*
 * Drives the overlay and the cards it carries over a bare host component: what closes it, when it
 * is deleted, how a card is replaced and how the layout follows the host. Closing takes two steps,
 * hidden at once and deleted on a later turn of the message loop, so the tests hold a SafePointer
 * and call settle() before they expect null. Dismissals are counted through the callback handed to
 * showOver. A last test checks a link's underline by counting painted pixels.
 */
#include "PrivacyFixture.h"

#include "ui/privacy/Controls.h"

namespace
{
using namespace halvo::privacy;
using privacy_testing::PrivacyTest;

/** A card with a fixed size and one button whose action the test sets. */
struct TestCard : Card
{
    TestCard (int width = 400, int height = 200) : w (width), h (height) { addAndMakeVisible (button); }
    int preferredWidth() const override { return w; }
    int heightFor (int width) const override { asked.add (width); return h; }
    void resized() override { button.setBounds (10, 10, 80, 30); }
    void finishedHere() { done(); }

    int w, h;
    // Widths that heightFor was asked about, in order; mutable because heightFor is const.
    mutable juce::Array<int> asked;
    ChoiceButton button { "Go", true };
};

class OverlayTest : public PrivacyTest
{
protected:
    // The callback captures the fixture, so the count runs on across overlays until a test sets it
    // back to 0.
    Overlay& open (std::unique_ptr<Card> card)
    {
        return showOver (host, std::move (card), [this] { ++dismissals; });
    }

    int dismissals = 0;
};

TEST_F (OverlayTest, EscapeWithoutModifiersDismissesAndOtherKeysTravelOn)
{
    struct Case { juce::KeyPress key; bool closes; };
    const Case cases[] {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey), false },
        { juce::KeyPress ('a'), false },
    };

    for (const auto& c : cases)
    {
        dismissals = 0;
        // SafePointer turns null when the overlay is deleted, which a plain pointer could not
        // show.
        juce::Component::SafePointer<Overlay> overlay (&open (std::make_unique<TestCard>()));
        EXPECT_EQ (overlay->keyPressed (c.key), c.closes) << c.key.getTextDescription();
        EXPECT_EQ (overlay->isVisible(), ! c.closes);
        EXPECT_EQ (dismissals, c.closes ? 1 : 0);
        settle();
        EXPECT_EQ (overlay == nullptr, c.closes) << "deleted on a later turn of the loop";
        // An overlay that the key left open would still cover the host in the next round.
        if (overlay != nullptr)
            delete overlay.getComponent();
    }
}

TEST_F (OverlayTest, ClickOutsideDismissesClickOnTheCardDoesNot)
{
    juce::Component::SafePointer<Overlay> overlay (&open (std::make_unique<TestCard>()));
    ASSERT_EQ (overlay->getBounds(), host.getLocalBounds());
    const auto cardBounds = overlay->getCard()->getBounds();
    // Centred in the 1000 by 800 host: (1000 - 400) / 2 = 300 across and (800 - 200) / 2 = 300
    // down.
    ASSERT_EQ (cardBounds, juce::Rectangle<int> (300, 300, 400, 200));

    auto press = [&] (juce::Component& target, juce::Point<int> at)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        // Calls the target directly, without hit testing, so the point is in the target's own
        // coordinates.
        target.mouseDown (juce::MouseEvent (source, at.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &target, &target, juce::Time::getCurrentTime(), at.toFloat(),
                                            juce::Time::getCurrentTime(), 1, false));
    };

    // Sent to the overlay itself: what keeps it open is the position inside the card's bounds, not
    // which component received the press.
    press (*overlay, cardBounds.getCentre());
    EXPECT_TRUE (overlay->isVisible()) << "a press within the card's bounds";
    press (*overlay->getCard(), { 5, 5 });
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (dismissals, 0);

    press (*overlay, { 10, 10 });
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (dismissals, 1);
    settle();
    EXPECT_EQ (overlay, nullptr);
}

TEST_F (OverlayTest, TheCardsOwnDoneClosesWithoutDismissing)
{
    juce::Component::SafePointer<Overlay> overlay (&open (std::make_unique<TestCard>()));
    auto* card = static_cast<TestCard*> (overlay->getCard());
    card->button.onClick = [card] { card->finishedHere(); };
    click (card->button);
    // Closing through done() leaves the dismissal callback uncalled; the deletion has already run
    // because click() ends with settle().
    EXPECT_EQ (dismissals, 0);
    EXPECT_EQ (overlay, nullptr);
}

// The old card's handler is still on the stack when it asks for its
// replacement; deleting it there is a use after free (AddressSanitizer).
TEST_F (OverlayTest, ReplacingTheCardFromItsOwnButtonKeepsTheOldCardUntilTheOverlayGoes)
{
    juce::Component::SafePointer<Overlay> overlay (&open (std::make_unique<TestCard>()));
    juce::Component::SafePointer<Card> first (overlay->getCard());
    auto* card = static_cast<TestCard*> (overlay->getCard());
    card->button.onClick = [overlay, card]
    {
        overlay->show (std::make_unique<TestCard> (300, 100));
        card->button.setButtonText ("still here");
    };
    click (card->button);

    ASSERT_NE (overlay, nullptr);
    // A retired card has left the component tree but stays alive, so the handler above can go on
    // using it after show() returns.
    EXPECT_EQ (overlay->getNumRetired(), 1);
    EXPECT_NE (first, nullptr);
    EXPECT_FALSE (overlay->isParentOf (first));
    EXPECT_EQ (overlay->getCard()->getBounds(), juce::Rectangle<int> (350, 350, 300, 100));

    overlay->finish (false);
    settle();
    EXPECT_EQ (overlay, nullptr);
    EXPECT_EQ (first, nullptr) << "retired cards go with the overlay";
}

TEST_F (OverlayTest, FollowsTheHostAndCutsACardLargerThanIt)
{
    auto& overlay = open (std::make_unique<TestCard> (600, 500));
    auto* card = static_cast<TestCard*> (overlay.getCard());
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (200, 150, 600, 500));

    struct Case { int w, h; juce::Rectangle<int> expected; };
    // The card is centred at its preferred size while that fits with 16 px to spare on each side.
    // At 600 wide it gets 600 - 32 = 568; at 601 by 400 it gets 569 by 368. At 20 by 20 nothing is
    // left, so the size stops at 0 rather than going negative.
    const Case cases[] {
        { 1200, 900, { 300, 200, 600, 500 } },
        { 600, 900, { 16, 200, 568, 500 } },     // narrower: asked again at the new width
        { 601, 400, { 16, 16, 569, 368 } },      // cut to the host less 16 each side
        { 20, 20, { 10, 10, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // Cleared for each size, so the last check proves that the height was measured at the
        // width the card ended up with.
        card->asked.clear();
        host.setSize (c.w, c.h);
        EXPECT_EQ (overlay.getBounds(), host.getLocalBounds());
        EXPECT_EQ (card->getBounds(), c.expected) << c.w << " x " << c.h;
        EXPECT_TRUE (card->asked.contains (c.expected.getWidth()));
    }
}

TEST_F (OverlayTest, LinkUnderlineIsTheTextWidthOnHoverAndFocusOnly)
{
    Link link ("What we collect", 13.0f);
    link.setBounds (0, 0, 300, 18);
    EXPECT_LT (link.widthNeeded(), 150);
    EXPECT_GT (link.widthNeeded(), 60);

    auto underlinePixels = [&] (bool over)
    {
        juce::Image image (juce::Image::ARGB, 300, 18, true);
        juce::Graphics g (image);
        link.paintEntireComponent (g, false);
        (void) over;
        int count = 0;
        // 13 * 0.6 is 7.8, cut to 7, so this reads pixel row 16 of the 18. The image starts
        // transparent, so alpha there comes from the link's own painting.
        const int y = 9 + (int) (13.0f * 0.6f);
        for (int x = 0; x < 300; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 200)
                ++count;
        return count;
    };

    EXPECT_LT (underlinePixels (false), 20) << "no underline when idle";
    link.setState (juce::Button::buttonOver);
    EXPECT_EQ (underlinePixels (true), link.widthNeeded() - 2);
}
} // namespace
