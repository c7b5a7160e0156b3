/*
 * Runs the prompter through its questions in a real window: when it may ask, what the answers
 * write to the consent file and crash-report folders, and when its timer stops. Its own timer is
 * stopped on creation; tick() runs one timer callback and then the posted work. The card on show
 * is found through the overlay on the host, so it must be looked up again after a click that
 * replaces it. Consent and reports are files that outlast a prompter, so loops reset them between
 * rounds. The closing tests open overlays without a prompter.
 */
#include "PrivacyFixture.h"

#include "telemetry/Batch.h"
#include "telemetry/CrashChoice.h"
#include "ui/privacy/CrashCard.h"
#include "ui/privacy/DetailsCard.h"
#include "ui/privacy/NamedCard.h"
#include "ui/privacy/Prompter.h"
#include "ui/privacy/QuestionCard.h"

// The string is the full gtest name of a test further down, so renaming that test means changing
// it here too.
PONDERA_TESTS_OWN_THEIR_DISPLAY ("PrompterTest.InARealWindowTheCardTakesFocusAndTheWindowsKeysAndPressesReachTheOverlay")

namespace
{
using namespace halvo::privacy;
using privacy_testing::appText;
namespace telemetry = halvo::telemetry;

/** The host is a real window on screen (xvfb), so isShowing holds. */
class PrompterTest : public privacy_testing::PrivacyTest
{
protected:
    void SetUp() override
    {
        PrivacyTest::SetUp();
        window.setContentNonOwned (&host, false);
        window.setBounds (0, 0, 1000, 800);
        window.setVisible (true);
        // Laying out the window fits its content inside the frame and title bar, so the host is
        // put back to the 1000 by 800 that the base fixture gave it.
        host.setBounds (0, 0, 1000, 800);
    }

    void TearDown() override
    {
        // The prompter goes while the host and its cards still exist. The window lets go of the
        // host last; it does not own it.
        prompter.reset();
        PrivacyTest::TearDown();
        window.clearContentComponent();
    }

    // Replaces an earlier prompter, which stands for a new run of the application: the
    // once-per-run state starts afresh while the files on disk stay.
    void makePrompter (std::function<bool()> gate = {})
    {
        prompter = std::make_unique<Prompter> (host, appText, std::move (gate));
        prompter->stopTimer(); // the tests tick by hand
    }

    void tick() { prompter->timerCallback(); settle(); }

    // Null when there is no overlay, when the overlay is already hidden, and when it holds another
    // kind of card.
    template <typename CardType>
    CardType* shown() const
    {
        auto* overlay = overlayOn();
        return overlay != nullptr && overlay->isVisible() ? dynamic_cast<CardType*> (overlay->getCard()) : nullptr;
    }

    // The product is part of the file name, and n keeps the names apart: ("pondera", 2) gives
    // crash-pondera-1700000002-42.json. The same n again overwrites the file.
    static void writeReport (const juce::String& product, int n)
    {
        telemetry::crashFolder().createDirectory();
        telemetry::crashFolder().getChildFile ("crash-" + product + "-170000000" + juce::String (n) + "-42.json")
            .replaceWithText ("{\"t\":\"crash\",\"at\":1}");
    }

    juce::DocumentWindow window { "host", juce::Colours::black, 0, true };
    std::unique_ptr<Prompter> prompter;
};

TEST_F (PrompterTest, GateTable)
{
    struct Case { const char* what; bool hostVisible; bool modal; bool gate; bool asks; };
    // Each row after the first changes one condition of the "free" row, so a failure points at
    // that condition.
    const Case cases[] {
        { "free", true, false, true, true },
        { "host hidden", false, false, true, false },
        { "modal active", true, true, true, false },
        { "gate false", true, false, false, false },
    };
    for (const auto& c : cases)
    {
        bool gate = c.gate;
        makePrompter ([&gate] { return gate; });
        host.setVisible (c.hostVisible);
        juce::Component modal;
        if (c.modal)
            modal.enterModalState (false);
        tick();
        EXPECT_EQ (shown<QuestionCard>() != nullptr, c.asks) << c.what;
        EXPECT_EQ (prompter->isShowing(), c.asks) << c.what;
        // Modal state is global to the application, so it must end before the next row and before
        // the local component is destroyed.
        if (c.modal)
            modal.exitModalState (0);
        host.setVisible (true);
        host.deleteAllChildren();
    }
}

TEST_F (PrompterTest, EscapeWritesNothingAndTheQuestionComesOncePerRun)
{
    makePrompter();
    // makePrompter stopped the timer; starting it again gives the last check a meaning, that the
    // prompter stops it by itself.
    prompter->startTimer (Prompter::intervalMs);
    tick();
    ASSERT_NE (shown<QuestionCard>(), nullptr);
    overlayOn()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_FALSE (prompter->isShowing());
    EXPECT_FALSE (telemetry::consentFile().exists());
    tick();
    EXPECT_EQ (overlayOn(), nullptr);
    EXPECT_FALSE (prompter->isTimerRunning());
}

TEST_F (PrompterTest, AnswersWriteBothChoicesAndShowTheThanks)
{
    for (bool yes : { true, false })
    {
        // Without a consent file the question is due again. The report gives the prompter a reason
        // to show a crash card, which the later tick must not do.
        telemetry::consentFile().deleteFile();
        writeReport ("pondera", 1);
        makePrompter();
        tick();
        auto* question = shown<QuestionCard>();
        ASSERT_NE (question, nullptr);

        // details and back, twice, inside the one showing
        for (int i = 0; i < 2; ++i)
        {
            // Looked up afresh for each click, because a switch puts a different card into the
            // overlay.
            click (shown<QuestionCard>()->details);
            ASSERT_NE (shown<DetailsCard>(), nullptr);
            click (shown<DetailsCard>()->back);
        }
        click (yes ? shown<QuestionCard>()->yes : shown<QuestionCard>()->no);

        const auto consent = telemetry::readConsent();
        EXPECT_EQ (consent.usage, yes);
        EXPECT_EQ (consent.crash, yes);
        EXPECT_EQ (consent.policyVersion, 1);
        auto* thanks = shown<ThanksCard>();
        ASSERT_NE (thanks, nullptr);
        EXPECT_EQ (thanks->sharing, yes);
        tick();
        EXPECT_EQ (shown<CrashCard>(), nullptr) << "no crash question in the run that answered";
        EXPECT_FALSE (prompter->isTimerRunning());
        click (thanks->ok);
        EXPECT_EQ (overlayOn(), nullptr);
    }
}

TEST_F (PrompterTest, OldPolicyIsAskedAgain)
{
    // Both choices are on but there is no policyVersion, and that alone brings the question back.
    telemetry::consentFile().replaceWithText ("{\"usage\": true, \"crash\": true}");
    makePrompter();
    tick();
    EXPECT_NE (shown<QuestionCard>(), nullptr);
}

TEST_F (PrompterTest, CrashCardOnlyForThisProductsReportsAndItsThreeAnswers)
{
    telemetry::writeConsent (true, false);
    // A current policy version settles the general question, and crash being false leaves reports
    // to be asked about one run at a time.
    telemetry::consentFile().replaceWithText ("{\"usage\": false, \"crash\": false, \"policyVersion\": 1}");
    writeReport ("otherapp", 1);
    makePrompter();
    tick();
    EXPECT_EQ (overlayOn(), nullptr) << "another product's report";
    EXPECT_FALSE (prompter->isTimerRunning());

    enum Answer { always, once, dontSend, dismiss };
    for (auto answer : { always, once, dontSend, dismiss })
    {
        // Each answer starts from the same consent and two waiting reports, so the counts below
        // show where the reports went.
        telemetry::consentFile().replaceWithText ("{\"usage\": false, \"crash\": false, \"policyVersion\": 1}");
        writeReport ("pondera", 1);
        writeReport ("pondera", 2);
        makePrompter();
        prompter->startTimer (Prompter::intervalMs);
        tick();
        auto* card = shown<CrashCard>();
        ASSERT_NE (card, nullptr) << answer;

        // Dismissing is no answer: both reports stay waiting.
        if (answer == dismiss)
        {
            overlayOn()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
            settle();
            EXPECT_EQ (telemetry::crashReports ("pondera").size(), 2);
        }
        else
        {
            // The tick starts on, so a plain send means "always"; clicking it first clears it and
            // makes the send count for these reports only.
            if (answer == once)
                click (card->alwaysTick);
            click (answer == dontSend ? card->dontSend : card->send);
            const auto consent = telemetry::readConsent();
            EXPECT_EQ (consent.crash, answer == always);
            EXPECT_FALSE (consent.usage);
            // Waiting and approved reports after each answer: always 2 and 0, as the consent now
            // covers them; once 0 and 2; dontSend 0 and 0.
            EXPECT_EQ (telemetry::crashReports ("pondera").size(), answer == always ? 2 : 0);
            EXPECT_EQ (telemetry::approvedCrashReports ("pondera").size(), answer == once ? 2 : 0);
            if (answer == once)
            {
                EXPECT_TRUE (consent.deviceId.isNotEmpty()) << "made under the lock for the approved upload";
            }
        }
        EXPECT_FALSE (prompter->isTimerRunning()) << answer;
        EXPECT_FALSE (prompter->isShowing());
        EXPECT_EQ (overlayOn(), nullptr);
        // "once" leaves two approved reports behind, which would break the zero expected for
        // dontSend in the next round.
        telemetry::discardWaitingCrashReports ("pondera");
        telemetry::approvedCrashFolder().deleteRecursively();
    }
}

// Keys and presses that arrive through the window, as the user makes them.
TEST_F (PrompterTest, InARealWindowTheCardTakesFocusAndTheWindowsKeysAndPressesReachTheOverlay)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    int dismissals = 0;

    // Goes from host to screen to window coordinates, then sends a press and, a millisecond later,
    // a release with no button held, so JUCE itself picks the component under the point.
    auto pressAt = [&] (juce::Point<int> inHost)
    {
        const auto at = peer->globalToLocal (host.localPointToGlobal (inHost).toFloat());
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 1);
        settle();
    };

    juce::Component::SafePointer<Overlay> overlay (&showOver (host, std::make_unique<ThanksCard> (true), [&] { ++dismissals; }));
    settle();
    auto* card = overlay->getCard();
    EXPECT_TRUE (card->hasKeyboardFocus (true)) << "the posted focus request reached the card";

    pressAt (card->getBounds().getCentre().translated (0, -40));
    EXPECT_TRUE (overlay != nullptr && overlay->isVisible()) << "a press on the card";

    // The peer hands keys to the focused component, which is in the card, so Escape reaches the
    // overlay only by travelling up from there. That is why the focus check comes first.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0));
    settle();
    EXPECT_TRUE (overlay != nullptr && overlay->isVisible()) << "Shift+Escape";

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ (overlay, nullptr);
    EXPECT_EQ (dismissals, 1);

    overlay = &showOver (host, std::make_unique<ThanksCard> (false), [&] { ++dismissals; });
    settle();
    pressAt ({ 5, 5 });
    EXPECT_EQ (overlay, nullptr) << "a press on the dimmed window";
    // Both overlays share the counter: one dismissal from Escape, one from the press.
    EXPECT_EQ (dismissals, 2);
}

TEST_F (PrompterTest, NamedCardsForPictures)
{
    struct Case { const char* name; bool shows; };
    // The general question and an empty name are turned down, and then no overlay may be left on
    // the host.
    for (const auto& c : { Case { "details", true }, Case { "crash", true }, Case { "thanks", true },
                           Case { "settings", true }, Case { "question", false }, Case { "", false } })
    {
        EXPECT_EQ (showNamedCard (host, c.name, appText), c.shows) << c.name;
        EXPECT_EQ (overlayOn() != nullptr, c.shows) << c.name;
        host.deleteAllChildren();
    }

    showNamedCard (host, "crash", appText);
    click (shown<CrashCard>()->send);
    EXPECT_NE (shown<CrashCard>(), nullptr) << "no opener: the answer buttons do nothing";
    showNamedCard (host, "details", appText);
}

} // namespace
