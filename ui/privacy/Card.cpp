/*
 * Paints the card background and runs the overlay that holds one card over a host component. A
 * card ends by calling done(), which reaches finish (false) through the handler set in adopt;
 * plain Escape or a click outside the card leads to finish (true). Either way the overlay hides at
 * once and is deleted later from the message loop.
 */
#include "ui/privacy/Card.h"

#include "ui/privacy/Look.h"

namespace halvo::privacy
{
Card::Card()
{
    setWantsKeyboardFocus (true);
}

Card::~Card() = default;

void Card::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> area (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f),
                                       juce::jmax (0.0f, (float) getHeight() - 1.0f));
    g.setColour (colours::cardFill);
    g.fillRoundedRectangle (area, 16.0f);
    g.setColour (colours::cardBorder);
    g.drawRoundedRectangle (area, 16.0f, 1.0f);
}

void Card::done()
{
    if (onDone)
        onDone();
}

Overlay::Overlay (juce::Component& hostToCover, std::unique_ptr<Card> first, std::function<void()> dismissed)
    : host (hostToCover), onDismiss (std::move (dismissed))
{
    setWantsKeyboardFocus (true);
    adopt (std::move (first));

    setBounds (0, 0, host.getWidth(), host.getHeight());
    host.addAndMakeVisible (this);
    setAlwaysOnTop (true);
    toFront (true);

    // Focus is taken from the message loop, after the caller has finished; by then the overlay may
    // be gone or hidden, hence the weak pointer and the isShowing check.
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<Overlay> (this)]
    {
        if (weak != nullptr && weak->card != nullptr && weak->isShowing())
            weak->card->grabKeyboardFocus();
    });
}

Overlay::~Overlay()
{
    onDismiss = nullptr;
    while (! retired.empty())
        retired.pop_back();
    card.reset();
}

void Overlay::adopt (std::unique_ptr<Card> next)
{
    card = std::move (next);
    if (card == nullptr)
        return;

    card->onDone = [this] { finish (false); };
    addAndMakeVisible (*card);
}

void Overlay::show (std::unique_ptr<Card> next)
{
    if (card != nullptr)
    {
        removeChildComponent (card.get());
        retired.push_back (std::move (card));
    }

    // Swapping cards leaves the overlay's size alone, so no layout would follow by itself and the
    // new card must be placed here.
    adopt (std::move (next));
    resized();

    if (card != nullptr && isShowing())
        card->grabKeyboardFocus();
}

void Overlay::finish (bool dismissed)
{
    // A local copy of the callback stays valid even if running it deletes the overlay.
    std::function<void()> call;
    if (dismissed)
        call = onDismiss;

    // Deletion waits because finish may be running inside a click on the card's own button. After
    // a second call, the later post finds a null pointer and deletes nothing.
    juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<Overlay> (this)]
    {
        delete weak.getComponent();
    });

    setVisible (false);

    if (call)
        call();
}

void Overlay::mouseDown (const juce::MouseEvent& event)
{
    if (card != nullptr && ! card->getBounds().contains (event.getPosition()))
        finish (true);
}

void Overlay::paint (juce::Graphics& g)
{
    g.fillAll (colours::dim);
}

bool Overlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        finish (true);
        return true;
    }
    return false;
}

juce::Rectangle<int> Overlay::placeCard (int width, int height, const Card& card)
{
    // The 32 leaves 16 pixels on each side: in an area 400 wide, a card preferring 480 gets 368 at
    // x 16. The height is asked for at this reduced width, since it may depend on it.
    const int w = juce::jmax (0, juce::jmin (width - 32, card.preferredWidth()));
    const int h = juce::jmax (0, juce::jmin (height - 32, card.heightFor (w)));
    return { (width - w) / 2, (height - h) / 2, w, h };
}

void Overlay::resized()
{
    if (card != nullptr)
        card->setBounds (placeCard (getWidth(), getHeight(), *card));
}

void Overlay::parentSizeChanged()
{
    setBounds (0, 0, host.getWidth(), host.getHeight());
}

Overlay& showOver (juce::Component& host, std::unique_ptr<Card> card, std::function<void()> onDismiss)
{
    return *new Overlay (host, std::move (card), std::move (onDismiss));
}
} // namespace halvo::privacy
