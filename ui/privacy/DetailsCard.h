#pragma once

#include "ui/privacy/Card.h"
#include "ui/privacy/Controls.h"
#include "ui/privacy/Look.h"

namespace halvo::privacy
{
/** Exactly what is collected and what is not, how long it is kept and how to
    have it deleted. */
class DetailsCard : public Card
{
public:
    explicit DetailsCard (const AppText& text);
    ~DetailsCard() override;

    /** Called by "Back"; when empty, "Back" closes the card. */
    std::function<void()> onBack;

    int preferredWidth() const override { return 760; }
    int heightFor (int width) const override;

    /** Height of the retention box at the current width. */
    int footerHeight() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::StringArray collected() const;
    static juce::StringArray neverCollected();

    /** The privacy page address as people write it. */
    static juce::String shortPageAddress();

    Link back { "Back", 14.0f };
    Link email;
    Link page;

    /** Where the lists and the retention box go at the current size. */
    juce::Rectangle<int> leftListArea() const;
    juce::Rectangle<int> rightListArea() const;
    juce::Rectangle<int> footerArea() const;

    /** The height a list of items needs when its panel is listWidth wide. */
    static int listHeight (const juce::StringArray& items, int listWidth);

private:
    void drawList (juce::Graphics&, juce::Rectangle<int> area, const juce::String& heading,
                   juce::Colour headingColour, juce::Colour borderColour, const juce::StringArray& items) const;
    int paragraphHeight (int cardWidth) const;

    AppText text;
};
} // namespace halvo::privacy
