#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace halvo::privacy
{
/** Base of every privacy card: the dark rounded background and two sizes. */
class Card : public juce::Component
{
public:
    Card();
    ~Card() override;

    /** The width the card wants. */
    virtual int preferredWidth() const = 0;

    /** The height the card needs at width. */
    virtual int heightFor (int width) const = 0;

    void paint (juce::Graphics&) override;

    /** Set by the overlay: the card is finished and should close. */
    std::function<void()> onDone;

protected:
    void done();
};

/** Dims a host component and shows one card centred over it. Owns itself:
    nobody deletes it; finish() posts its deletion. */
class Overlay : public juce::Component
{
public:
    Overlay (juce::Component& host, std::unique_ptr<Card> card, std::function<void()> onDismiss);
    ~Overlay() override;

    /** Replaces the card on show; the old one is kept until the overlay goes,
        because this is usually called from inside that card's own callback. */
    void show (std::unique_ptr<Card> next);

    /** Hides the overlay at once and posts its deletion; calls onDismiss only
        when dismissed. */
    void finish (bool dismissed);

    Card* getCard() const { return card.get(); }
    int getNumRetired() const { return (int) retired.size(); }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void parentSizeChanged() override;

    /** Where a card of preferred width and height function goes in an area
        of width x height. */
    static juce::Rectangle<int> placeCard (int width, int height, const Card& card);

private:
    void adopt (std::unique_ptr<Card> next);

    juce::Component& host;
    std::unique_ptr<Card> card;
    std::vector<std::unique_ptr<Card>> retired;
    std::function<void()> onDismiss;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};

/** Opens an overlay with card over host and returns it; keep at most a weak
    reference. */
Overlay& showOver (juce::Component& host, std::unique_ptr<Card> card, std::function<void()> onDismiss);
} // namespace halvo::privacy
