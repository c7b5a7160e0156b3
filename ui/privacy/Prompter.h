#pragma once

#include "ui/privacy/Card.h"
#include "ui/privacy/Look.h"

#include <juce_events/juce_events.h>

namespace halvo::privacy
{
/** Asks the consent question once when the window is free, or, in a later
    run, whether to send this application's waiting crash reports. Message
    thread only. */
class Prompter : public juce::Timer
{
public:
    Prompter (juce::Component& host, const AppText& text, std::function<bool()> canAsk);
    ~Prompter() override;

    void timerCallback() override;

    static constexpr int intervalMs = 1500;

    bool isShowing() const { return showing; }
    bool wasQuestionAsked() const { return questionAsked; }
    bool wasCrashAsked() const { return crashAsked; }

private:
    void askQuestion();
    void reshowQuestion (juce::Component::SafePointer<Overlay> overlay);
    void wireQuestion (class QuestionCard& card, juce::Component::SafePointer<Overlay> overlay);
    void answer (juce::Component::SafePointer<Overlay> overlay, bool yes);
    void askAboutCrash();

    juce::Component& host;
    const AppText text;
    std::function<bool()> canAsk;
    bool questionAsked = false;
    bool crashAsked = false;
    bool showing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Prompter)
    JUCE_DECLARE_NON_COPYABLE (Prompter)
};
} // namespace halvo::privacy
