#pragma once

#include "ui/privacy/Card.h"
#include "ui/privacy/Controls.h"
#include "ui/privacy/Look.h"

namespace halvo::privacy
{
/** After a run that ended in a crash: send the report? Its owner acts. */
class CrashCard : public Card
{
public:
    explicit CrashCard (const AppText& text);
    ~CrashCard() override;

    std::function<void (bool send, bool always)> onAnswer;

    int preferredWidth() const override { return 560; }
    int heightFor (int width) const override;

    void paint (juce::Graphics&) override;
    void resized() override;

    Tick alwaysTick { "Always send crash reports without asking" };
    ChoiceButton send { "Send report", true };
    ChoiceButton dontSend { "Don't send", false };

private:
    int titleHeight (int cardWidth) const;
    int bodyHeight (int cardWidth) const;

    AppText text;
};

/** Confirms the answer to the consent question. */
class ThanksCard : public Card
{
public:
    explicit ThanksCard (bool sharing);
    ~ThanksCard() override;

    int preferredWidth() const override { return 400; }
    int heightFor (int) const override { return 164; }

    void paint (juce::Graphics&) override;
    void resized() override;

    const bool sharing;
    ChoiceButton ok { "OK", false };
};
} // namespace halvo::privacy
