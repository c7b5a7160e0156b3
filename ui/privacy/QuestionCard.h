#pragma once

#include "ui/privacy/Card.h"
#include "ui/privacy/Controls.h"

namespace halvo::privacy
{
/** Asks whether to share anonymous usage statistics and crash reports. Knows
    nothing of the consent file: its owner records the answer. */
class QuestionCard : public Card
{
public:
    QuestionCard();
    ~QuestionCard() override;

    std::function<void (bool yes)> onAnswer;
    std::function<void()> onDetails;

    int preferredWidth() const override { return 600; }
    int heightFor (int width) const override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static const juce::String title;
    static const juce::String body;

    ChoiceButton yes { "Yes, share anonymously", true };
    ChoiceButton no { "No thanks", false };
    Link details { "See exactly what we collect", 13.0f };

private:
    int bodyHeight (int cardWidth) const;
};
} // namespace halvo::privacy
