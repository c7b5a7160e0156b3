/*
 * Exercises the privacy cards for layout, links, consent and navigation. Layout tests size a card
 * directly from its own heightFor, while the others mostly show it in an Overlay over the
 * fixture's host and click its buttons. Effects are then read where they land: opened addresses in
 * launched, choices in the stored consent and the usage flag, and navigation in the overlay's
 * current card. An overlay may delete or replace its card on a click, so card pointers must be
 * fetched again or dropped afterwards. Some tests also write pictures of the cards to the build
 * folder.
 */
#include "PrivacyFixture.h"

#include "telemetry/Batch.h"
#include "ui/privacy/CrashCard.h"
#include "ui/privacy/DetailsCard.h"
#include "ui/privacy/Prompter.h"
#include "ui/privacy/QuestionCard.h"
#include "ui/privacy/SettingsCard.h"

namespace
{
using namespace halvo::privacy;
using privacy_testing::appText;
using privacy_testing::PrivacyTest;
namespace telemetry = halvo::telemetry;

using CardsTest = PrivacyTest;


// Renders the card at its current bounds without a window, so it must have been given a size
// first. It checks nothing itself; the PNG is there to be looked at.
void saveShot (juce::Component& card, const juce::String& name)
{
    auto image = card.createComponentSnapshot (card.getLocalBounds(), true, 1.0f);
    const auto file = testing_support::buildFolder().getChildFile ("shots").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to a file that already exists, so a picture from an earlier run has
    // to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST_F (CardsTest, HeightsHoldTheLaidOutContentAtPreferredAndNarrowerWidths)
{
    // Setting the bounds to the card's own heightFor lays it out, and the margins then show
    // whether height and layout agree: 28 below the details button and 34 to the right of the no
    // button, whose right edge is at 566 for a width of 600.
    for (int width : { 600, 420 })
    {
        QuestionCard card;
        card.setBounds (0, 0, width, card.heightFor (width));
        EXPECT_EQ (card.heightFor (width) - card.details.getBottom(), 28) << width;
        EXPECT_EQ (card.no.getRight(), width - 34);
    }
    EXPECT_GT (QuestionCard().heightFor (300), QuestionCard().heightFor (600)) << "narrower wraps more";

    for (int width : { 760, 520 })
    {
        DetailsCard card (appText);
        card.setBounds (0, 0, width, card.heightFor (width));
        // The left area has to be tall enough for both lists, each measured at the width of its
        // own column because wrapping depends on it.
        const auto left = card.leftListArea();
        EXPECT_GE (left.getHeight(), DetailsCard::listHeight (card.collected(), left.getWidth())) << width;
        EXPECT_GE (left.getHeight(), DetailsCard::listHeight (DetailsCard::neverCollected(), card.rightListArea().getWidth()));
        EXPECT_EQ (card.footerArea().getBottom(), card.getHeight() - 34);
        // The footer ends 34 above the card's bottom and the email link 14 above that, so the link
        // ends 48 above the bottom.
        EXPECT_EQ (card.email.getBottom(), card.footerArea().getBottom() - 14);
    }

    // Twelve repeats make the features line wrap onto more lines, and the card's height has to
    // grow with the list.
    AppText longer = appText;
    longer.features = "Features used: " + juce::String::repeatedString ("a long feature name, ", 12);
    EXPECT_GT (DetailsCard (longer).heightFor (760), DetailsCard (appText).heightFor (760));
    EXPECT_EQ (DetailsCard (appText).collected()[2], "Your operating system version");

    CrashCard crash (appText);
    AppText longName = appText;
    longName.appName = "Pondera Live Sound Host For Very Large Churches";
    EXPECT_GT (CrashCard (longName).heightFor (560), crash.heightFor (560)) << "a long title wraps";
    crash.setBounds (0, 0, 560, crash.heightFor (560));
    EXPECT_EQ (crash.getHeight() - crash.send.getBottom(), 28);
}

TEST_F (CardsTest, DetailsLinksOpenWithoutClosingAndBackClosesWithoutABackAction)
{
    // The SafePointer turns null when the overlay is deleted, which is how the last line sees the
    // close. The card belongs to the overlay, so the plain card pointer must not be used after the
    // click on back.
    juce::Component::SafePointer<Overlay> overlay (&showOver (host, std::make_unique<DetailsCard> (appText), {}));
    auto* card = static_cast<DetailsCard*> (overlay->getCard());
    saveShot (*card, "details");
    click (card->email);
    click (card->page);
    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[0], "mailto:" + juce::String (contactEmail));
    EXPECT_EQ (launched[1], juce::String (privacyPageUrl));
    EXPECT_TRUE (overlay != nullptr && overlay->isVisible());
    EXPECT_EQ (card->page.getButtonText(), "Full details: halvoaudio.com/privacy");
    click (card->back);
    EXPECT_EQ (overlay, nullptr);
}

TEST_F (CardsTest, SettingsSwitchesWriteTheConsentAndBothOffGrowsTheCard)
{
    // Nothing has been answered yet, so both switches start off, but the status line for that
    // choice is not there and the card has its shorter height.
    juce::Component::SafePointer<Overlay> overlay (&showOver (host, std::make_unique<SettingsCard> (appText), {}));
    auto* card = static_cast<SettingsCard*> (overlay->getCard());
    EXPECT_FALSE (card->usageSwitch.getToggleState());
    EXPECT_FALSE (card->crashSwitch.getToggleState());
    EXPECT_EQ (card->getHeight(), 377);

    click (card->usageSwitch);
    auto consent = telemetry::readConsent();
    EXPECT_TRUE (consent.answered && consent.usage && ! consent.crash);
    EXPECT_EQ (consent.policyVersion, 1);
    EXPECT_TRUE (consent.deviceId.isNotEmpty());
    EXPECT_TRUE (telemetry::detail::usageFlag().load());

    // A second click turns usage off again, and with crash reports also off the status line
    // appears. It adds 26 to the height, 377 to 403, and the card moves to y = 198 in the 800 high
    // host, the half pixel being dropped.
    click (card->usageSwitch);
    EXPECT_FALSE (telemetry::detail::usageFlag().load());
    EXPECT_EQ (card->getStatus(), SettingsCard::allOffStatus);
    EXPECT_EQ (card->getHeight(), 403);
    EXPECT_EQ (card->getY(), (800 - 403) / 2) << "re-centred";
    saveShot (*card, "settings");

    // One switch on is enough to clear the status and bring back the first height; usage is still
    // off here.
    click (card->crashSwitch);
    EXPECT_TRUE (card->getStatus().isEmpty());
    EXPECT_EQ (card->getHeight(), 377);
    EXPECT_TRUE (telemetry::readConsent().crash);
}

TEST_F (CardsTest, DeletionRequestIsTheExactMailtoOrTheNothingSharedLine)
{
    EXPECT_EQ (SettingsCard::deletionMailto ("ab-12"),
               juce::String ("mailto:") + contactEmail + "?subject=Delete%20this%20computer's%20data"
               "&body=Please%20delete%20the%20usage%20and%20crash%20data%20from%20this%20computer.%0A%0ADevice%20ID%3A%20ab-12");

    // Without stored consent there is no shared data to ask about, so no mail opens and the card
    // explains that in its status line.
    SettingsCard fresh (appText);
    click (fresh.deleteData);
    EXPECT_TRUE (launched.isEmpty());
    EXPECT_EQ (fresh.getStatus(), SettingsCard::nothingSharedStatus);

    telemetry::writeConsent (true, false);
    // Read before the card is built, so the comparison at the end covers its construction as well
    // as the click: asking for deletion leaves the consent file, device id included, as it was.
    const auto before = telemetry::consentFile().loadFileAsString();
    SettingsCard card (appText);
    click (card.deleteData);
    ASSERT_EQ (launched.size(), 1);
    EXPECT_EQ (launched[0], SettingsCard::deletionMailto (telemetry::readConsent().deviceId));
    EXPECT_EQ (telemetry::consentFile().loadFileAsString(), before);
}

TEST_F (CardsTest, SettingsDetailsBackRepeated)
{
    showSettings (host, appText, {});
    auto* overlay = overlayOn();
    ASSERT_NE (overlay, nullptr);
    // One overlay stays up while its card is swapped, so the card is fetched and its type checked
    // again after each click. Each round replaces two cards, settings and then details, which
    // makes 6 retired after three rounds.
    for (int round = 0; round < 3; ++round)
    {
        auto* settings = dynamic_cast<SettingsCard*> (overlay->getCard());
        ASSERT_NE (settings, nullptr) << round;
        click (settings->whatWeCollect);
        auto* details = dynamic_cast<DetailsCard*> (overlay->getCard());
        ASSERT_NE (details, nullptr) << round;
        click (details->back);
    }
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getNumRetired(), 6);
}

TEST_F (CardsTest, ThanksAndCrashShots)
{
    ThanksCard thanks (true);
    thanks.setBounds (0, 0, 400, 164);
    saveShot (thanks, "thanks");
    CrashCard crash (appText);
    crash.setBounds (0, 0, 560, crash.heightFor (560));
    // The always-send box starts ticked on a new crash card.
    EXPECT_TRUE (crash.alwaysTick.getToggleState());
    saveShot (crash, "crash");
}
} // namespace
