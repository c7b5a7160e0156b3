/*
 * Polls on a timer until the window is free, then opens the consent question or, when that is
 * already answered, the crash question. Answers go straight to telemetry, and polling stops once
 * there is nothing left to ask. The showing flag holds back further ticks, while questionAsked and
 * crashAsked keep the timer from opening the same prompt twice.
 */
#include "ui/privacy/Prompter.h"

#include "telemetry/Batch.h"
#include "telemetry/Consent.h"
#include "telemetry/CrashChoice.h"
#include "telemetry/Session.h"
#include "ui/privacy/CrashCard.h"
#include "ui/privacy/DetailsCard.h"
#include "ui/privacy/QuestionCard.h"

namespace halvo::privacy
{
Prompter::Prompter (juce::Component& hostToCover, const AppText& appText, std::function<bool()> gate)
    : host (hostToCover), text (appText), canAsk (std::move (gate))
{
    startTimer (intervalMs);
}

Prompter::~Prompter()
{
    stopTimer();
}

void Prompter::timerCallback()
{
    // This check and the next two return without stopping the timer, so a hidden window, an open
    // modal component or a refusing gate only postpones the prompt. An empty canAsk counts as a
    // yes.
    if (showing || ! host.isShowing())
        return;
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;
    if (canAsk && ! canAsk())
        return;

    const auto consent = telemetry::readConsent();
    if (consent.answered && consent.policyVersion > 0)
    {
        if (! consent.crash && ! crashAsked && ! telemetry::crashReports (text.appId).isEmpty())
        {
            // Both flags are set before the overlay opens, so they cannot overwrite the reset done
            // by its dismissal callback.
            crashAsked = true;
            showing = true;
            askAboutCrash();
            return;
        }
        stopTimer();
        return;
    }

    // Reached when the question was shown but no valid answer is stored, for instance after it was
    // dismissed.
    if (questionAsked)
    {
        stopTimer();
        return;
    }

    questionAsked = true;
    showing = true;
    askQuestion();
}

// The overlay outlives neither the prompter's nor its own callbacks safely, so
// every callback below holds weak references to both.
void Prompter::wireQuestion (QuestionCard& card, juce::Component::SafePointer<Overlay> overlay)
{
    juce::WeakReference<Prompter> self (this);

    card.onAnswer = [self, overlay] (bool yes)
    {
        // The overlay pointer is passed by value, because the card that owns this lambda and its
        // captures is about to be replaced.
        if (self != nullptr)
            self->answer (overlay, yes);
    };

    card.onDetails = [self, overlay]
    {
        if (self == nullptr || overlay == nullptr)
            return;
        auto details = std::make_unique<DetailsCard> (self->text);
        details->onBack = [self, overlay]
        {
            if (self != nullptr && overlay != nullptr)
                self->reshowQuestion (overlay);
        };
        overlay->show (std::move (details));
    };
}

void Prompter::askQuestion()
{
    auto card = std::make_unique<QuestionCard>();
    // Wiring needs the overlay, which exists only after the card has been moved into it, so a
    // plain pointer to the card is kept.
    auto* question = card.get();
    juce::WeakReference<Prompter> self (this);
    auto& overlay = showOver (host, std::move (card), [self]
    {
        if (self != nullptr)
            self->showing = false;
    });
    wireQuestion (*question, &overlay);
}

void Prompter::reshowQuestion (juce::Component::SafePointer<Overlay> overlay)
{
    if (overlay == nullptr)
        return;
    // The earlier question card was given to the overlay and replaced by the details, so a new one
    // is built and wired.
    auto card = std::make_unique<QuestionCard>();
    wireQuestion (*card, overlay);
    overlay->show (std::move (card));
}

void Prompter::answer (juce::Component::SafePointer<Overlay> overlay, bool yes)
{
    // One answer sets both usage and crash consent, and it is written before the session is told.
    telemetry::writeConsent (yes, yes);
    telemetry::Session::get().consentChanged();

    if (overlay != nullptr)
        overlay->show (std::make_unique<ThanksCard> (yes));

    // A "no" leaves crash consent off, so without this a later tick could follow it with the crash
    // question.
    crashAsked = true;
    showing = false;
}

void Prompter::askAboutCrash()
{
    auto card = std::make_unique<CrashCard> (text);
    auto* crash = card.get();
    juce::WeakReference<Prompter> self (this);
    auto& shown = showOver (host, std::move (card), [self]
    {
        if (self != nullptr)
        {
            self->showing = false;
            self->stopTimer();
        }
    });

    juce::Component::SafePointer<Overlay> overlay (&shown);
    // The identifier is copied so that the choice is carried out even if the prompter is gone.
    // When send is false, always is ignored.
    crash->onAnswer = [self, overlay, appId = text.appId] (bool send, bool always)
    {
        if (! send)
            telemetry::discardWaitingCrashReports (appId);
        else if (always)
        {
            telemetry::alwaysSendCrashReports();
            telemetry::Session::get().consentChanged();
        }
        else
            telemetry::approveWaitingCrashReports (appId);

        if (self != nullptr)
        {
            self->showing = false;
            self->stopTimer();
        }
        if (overlay != nullptr)
            overlay->finish (false);
    };
}
} // namespace halvo::privacy
