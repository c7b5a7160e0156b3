/*
 * Checks the notice banner: its colours, its layout arithmetic, its countdown, and the rules for
 * which notice is in front and which one waits. show() fills the banner; a notice leaves through
 * its close button, an action, the countdown or, if it tells of an ended take, the start of a new
 * take. If another notice is waiting, it then takes the place without the banner hiding in
 * between. Clicks go through the message loop, while the end of a countdown is played by calling
 * timerCallback() directly. visibilityCalls counts real changes between hidden and shown, so
 * swapped content leaves it alone.
 */
#include "ui/RouteBanner.h"

#include "halvoui/Skin.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using cindral::RouteBanner;
namespace colour = cindral::theme::colour;

class BannerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        banner.setBounds (0, 0, 640, 46);
        // Set before the first show(), so the counter sees every change from the initial hidden
        // state on.
        banner.onVisibilityChange = [this] { ++visibilityCalls; };
    }
    // The skin is global, so a test that picks the bright one must not pass it on to the next.
    void TearDown() override { halvoui::setSkin (halvoui::SkinKind::dark); }

    /** Clicks a button the way JUCE delivers a click: as a posted message. */
    static void click (juce::Button& button)
    {
        // The second message is posted after the click, so by the time it runs the click has been
        // handled. Nothing here touches the button afterwards, so the helper also works when the
        // handler replaces that button.
        bool done = false;
        button.triggerClick();
        juce::MessageManager::callAsync ([&done] { done = true; });
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return done; }, 2000));
    }

    RouteBanner banner;
    int visibilityCalls = 0;
};

TEST_F (BannerFixture, HiddenUntilShownAndCloseAlwaysThere)
{
    EXPECT_FALSE (banner.isVisible());
    EXPECT_FALSE (banner.isTimerRunning());
    // U+00D7 is the multiplication sign, used here as the closing cross.
    EXPECT_EQ (banner.getCloseButton().getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x00D7));
    EXPECT_EQ (banner.getCloseButton().getTooltip(), "Close");
    EXPECT_EQ (banner.getCloseButton().getParentComponent(), &banner);
}

TEST_F (BannerFixture, ToneColours)
{
    // The tone is a plain int so that values outside the enum can be tried; 7 and -1 both fall
    // back to brass.
    struct Case { int tone; const juce::Colour& expected; };
    const Case cases[] { { RouteBanner::brass, colour::brass }, { RouteBanner::green, colour::green },
                         { RouteBanner::amber, colour::amber }, { 7, colour::brass }, { -1, colour::brass } };

    for (const auto& c : cases)
        EXPECT_EQ (RouteBanner::toneColour ((RouteBanner::Tone) c.tone), c.expected) << c.tone;

    // After a change of skin the tone has to come out as the bright skin's version of amber.
    halvoui::setSkin (halvoui::SkinKind::bright);
    EXPECT_EQ (RouteBanner::toneColour (RouteBanner::amber), halvoui::skinFor (halvoui::SkinKind::bright, juce::Colour (0xffe7a33e)));
}

TEST_F (BannerFixture, ShowReplacesContentAndTellsTheOwnerOnce)
{
    banner.show (RouteBanner::green, "Routed", "16 channels", { { "Undo", {} } }, 0);
    EXPECT_TRUE (banner.isVisible());
    EXPECT_EQ (visibilityCalls, 1);
    EXPECT_EQ (banner.getTooltip(), "16 channels") << "a cut detail can be read by hovering";

    // Replaces everything at once: tone, title, detail and buttons.
    banner.show (RouteBanner::amber, "Device lost", "The interface went away", { { "Retry", {} }, { "Choose", {} } }, 0);
    EXPECT_EQ (visibilityCalls, 1) << "already visible: no second call";
    EXPECT_EQ (banner.getTone(), RouteBanner::amber);
    EXPECT_EQ (banner.getTitle(), "Device lost");
    EXPECT_EQ (banner.getDetail(), "The interface went away");
    // Stops the test here if the count is wrong, since the next line dereferences a button.
    ASSERT_EQ (banner.getNumActionButtons(), 2);
    EXPECT_EQ (banner.getActionButton (0)->getButtonText(), "Retry");

    int childButtons = 0;
    // Counts the real child components, so an old button left in the banner is noticed even if the
    // banner no longer lists it.
    for (auto* child : banner.getChildren())
        childButtons += dynamic_cast<juce::TextButton*> (child) != nullptr && child != &banner.getCloseButton();
    EXPECT_EQ (childButtons, 2) << "the old buttons are gone";

    banner.show (RouteBanner::brass, "", "", {}, 0);
    EXPECT_EQ (banner.getNumActionButtons(), 0) << "no actions: only the close button";
}

TEST_F (BannerFixture, FirstActionIsThePrimaryLeftmostButton)
{
    banner.show (RouteBanner::brass, "Route", "", { { "Apply", {} }, { "Later", {} }, { "Never", {} } }, 0);
    ASSERT_EQ (banner.getNumActionButtons(), 3);

    // The primary flag must be on the first button and on no other.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (halvoui::flag (*banner.getActionButton (i), cindral::CindralLookAndFeel::primaryButton), i == 0) << i;

    // The strict comparison also demands a gap between neighbours, so the buttons may not even
    // touch.
    EXPECT_LT (banner.getActionButton (0)->getRight(), banner.getActionButton (1)->getX());
    EXPECT_LT (banner.getActionButton (2)->getRight(), banner.getCloseButton().getX());
}

TEST_F (BannerFixture, LayoutTable)
{
    using R = juce::Rectangle<int>;
    // The labels are text widths in pixels, so the layout can be tested without any font.
    struct Case { int width; std::vector<int> labels; R close; std::vector<R> actions; const char* why; };
    // Row one: close starts at 600 - 12 - 30 = 558. A button is its label plus 34 wide with 8 px
    // between, so the last one ends at 550 and starts at 550 - 104 = 446; the others follow to the
    // left at 344 and 252. Row two: the left button would need 84 px, but only 12 to 48 is free,
    // so it gets 36. Row three: even the last button is cut, from 94 to 88 px, and the first is
    // left with nothing.
    const Case cases[] {
        { 600, { 50, 60, 70 }, { 558, 8, 30, 30 }, { { 252, 8, 84, 30 }, { 344, 8, 94, 30 }, { 446, 8, 104, 30 } },
          "from the right: close, gap, last action, gap, ..." },
        { 200, { 50, 60 }, { 158, 8, 30, 30 }, { { 12, 8, 36, 30 }, { 56, 8, 94, 30 } },
          "the leftmost button shrinks first" },
        { 150, { 50, 60 }, { 108, 8, 30, 30 }, { { 12, 8, 0, 30 }, { 12, 8, 88, 30 } },
          "and goes to zero width" },
        { 30, { 10 }, { 12, 8, 6, 30 }, { { 12, 8, 0, 30 } }, "narrower than the close button" },
    };

    for (const auto& c : cases)
    {
        const auto layout = RouteBanner::layoutFor (c.width, 46, c.labels);
        EXPECT_EQ (layout.close, c.close) << c.why;
        // The loop below indexes both lists by the same number, so their sizes must match first.
        ASSERT_EQ (layout.actions.size(), c.actions.size());
        for (size_t i = 0; i < c.actions.size(); ++i)
            EXPECT_EQ (layout.actions[i], c.actions[i]) << c.why << ", action " << i;
    }
}

TEST_F (BannerFixture, LongTitleIsCutBeforeTheButtonsAndLeavesNoRoomForTheDetail)
{
    // The arguments are the banner's height, the left edge of the leftmost button and the width of
    // the title text. The title starts at 20 and may run to 200 - 12 = 188, which gives 168 px and
    // leaves nothing for the detail.
    const auto boxes = RouteBanner::textBoxesFor (46, 200, 900);
    EXPECT_EQ (boxes.title, juce::Rectangle<int> (20, 0, 168, 46)) << "ends 12 px left of the leftmost button";
    EXPECT_EQ (boxes.detail.getWidth(), 0);

    // A title that fits gets its 60 px plus 14, so the detail starts at 20 + 74 = 94 and runs to
    // 400 - 12 = 388, which is 294 px.
    const auto fits = RouteBanner::textBoxesFor (46, 400, 60);
    EXPECT_EQ (fits.title, juce::Rectangle<int> (20, 0, 74, 46));
    EXPECT_EQ (fits.detail, juce::Rectangle<int> (94, 0, 294, 46));

    // The limit of 10 - 12 = -2 lies left of the start at 20; the box must come out empty and not
    // with a negative width.
    EXPECT_TRUE (RouteBanner::textBoxesFor (46, 10, 50).title.isEmpty()) << "less than nothing is empty";
}

TEST_F (BannerFixture, TimeToHide)
{
    // The time is given in seconds and the timer runs in milliseconds.
    banner.show (RouteBanner::green, "Saved", "", {}, 5);
    EXPECT_TRUE (banner.isTimerRunning());
    EXPECT_EQ (banner.getTimerInterval(), 5000);

    banner.show (RouteBanner::green, "Saved again", "", {}, 3);
    EXPECT_EQ (banner.getTimerInterval(), 3000) << "the countdown restarts with the new time";

    banner.timerCallback();  // the countdown ran out
    EXPECT_FALSE (banner.isVisible());
    EXPECT_FALSE (banner.isTimerRunning());
    // One call for the first show and one for hiding; the second show found the banner already
    // visible.
    EXPECT_EQ (visibilityCalls, 2);

    banner.timerCallback();
    EXPECT_EQ (visibilityCalls, 2) << "a hidden banner is left alone";

    banner.show (RouteBanner::brass, "Timed", "", {}, 10);
    // A time of 0 means that the notice stays until something else removes it.
    banner.show (RouteBanner::amber, "Stays", "", {}, 0);
    EXPECT_FALSE (banner.isTimerRunning()) << "a banner that must stay stops the old countdown";
    EXPECT_TRUE (banner.isVisible());
}

TEST_F (BannerFixture, CloseAndActionsHideBeforeTheCallbackRuns)
{
    // Starts as true, so the check below passes only if the callback ran and found the banner
    // hidden.
    bool visibleDuringCallback = true;
    int runs = 0;
    banner.show (RouteBanner::amber, "Plug-in failed", "", { { "Show", [&] { visibleDuringCallback = banner.isVisible(); ++runs; } } }, 20);

    click (*banner.getActionButton (0));
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (visibleDuringCallback);
    EXPECT_FALSE (banner.isTimerRunning());
    // Shown once and hidden once; the next show and close bring the count to 4.
    EXPECT_EQ (visibilityCalls, 2);

    banner.show (RouteBanner::amber, "Again", "", { { "Nothing", {} } }, 20);
    click (banner.getCloseButton());
    EXPECT_FALSE (banner.isVisible());
    EXPECT_FALSE (banner.isTimerRunning()) << "no expiry after a close";
    EXPECT_EQ (visibilityCalls, 4);

    // Calling an empty std::function throws, so the banner has to check for one before running an
    // action.
    banner.show (RouteBanner::amber, "Empty", "", { { "Nothing", {} } }, 0);
    click (*banner.getActionButton (0));
    EXPECT_FALSE (banner.isVisible()) << "an empty callback only hides";
}

// An action that shows a new banner replaces the very button whose click is
// running. Run under AddressSanitizer: the callback reads its own captured
// state after show() returns.
TEST_F (BannerFixture, ActionThatShowsANewBannerIsSafe)
{
    std::string seen;
    const std::string longName (200, 'x');  // on the heap, where a freed closure shows

    // longName is captured by value and so lives inside the closure. If show() destroyed the
    // running closure, the last line would read freed memory.
    banner.show (RouteBanner::brass, "Channels removed", "", { { "Undo", [this, &seen, longName] {
                     banner.show (RouteBanner::green, "Restored", longName, { { "Close", {} } }, 0);
                     seen = longName;  // after show: this closure's own copy must still be alive
                 } } }, 0);

    click (*banner.getActionButton (0));

    EXPECT_EQ (seen, longName);
    EXPECT_TRUE (banner.isVisible()) << "the new banner stays";
    EXPECT_EQ (banner.getTitle(), "Restored");
    EXPECT_EQ (visibilityCalls, 3) << "shown, hidden by the click, shown again";
    ASSERT_EQ (banner.getNumActionButtons(), 1);
    EXPECT_EQ (banner.getActionButton (0)->getButtonText(), "Close");

    // The replaced button goes on a later message; clicking the new one works.
    testing_support::settleMessages (20);
    click (*banner.getActionButton (0));
    EXPECT_FALSE (banner.isVisible());
}

// A take that ended is told until the user closes the notice or starts a new
// take; whatever else arrives meanwhile waits behind it and comes next.
TEST_F (BannerFixture, ATakeEndedNoticeStaysAndWhatArrivesMeanwhileComesNextWithItsOwnTime)
{
    using cindral::notices::Kind;
    int undos = 0;
    // The take-ended kind with a time of 0: it stays in front until it is closed or a new take
    // starts.
    banner.show (RouteBanner::green, "Desk is back", "Pondera opened it again. The recording stopped at the loss; its files are kept.",
                 { { "Show the files", {} } }, 0, Kind::takeEnded);
    // This ordinary notice has the same title as the one in front, so the checks below tell them
    // apart by their detail.
    banner.show (RouteBanner::green, "Desk is back", "The routing you used with it last time is restored.",
                 { { "Desk setup steps", {} }, { "Undo", [&] { ++undos; } } }, 20);
    EXPECT_EQ (banner.getDetail(), "Pondera opened it again. The recording stopped at the loss; its files are kept.");
    EXPECT_FALSE (banner.isTimerRunning()) << "the waiting notice's time has not begun";
    EXPECT_EQ (banner.getWaitingTitle(), "Desk is back");
    ASSERT_EQ (banner.getNumActionButtons(), 1);

    // Later notices replace the one that waits, as they would on screen.
    banner.show (RouteBanner::brass, "Marker 1 added", {}, {}, 3);
    banner.show (RouteBanner::green, "Desk is back", "The routing you used with it last time is restored.",
                 { { "Desk setup steps", {} }, { "Undo", [&] { ++undos; } } }, 20);
    EXPECT_EQ (banner.getKind(), Kind::takeEnded);

    // Closing the front notice moves the waiting one up, and its 20 s are counted from this
    // moment.
    click (banner.getCloseButton());
    EXPECT_TRUE (banner.isVisible()) << "the waiting notice comes next";
    EXPECT_EQ (banner.getDetail(), "The routing you used with it last time is restored.");
    EXPECT_EQ (banner.getKind(), Kind::ordinary);
    EXPECT_EQ (banner.getTimerInterval(), 20000) << "with its full time";
    EXPECT_EQ (banner.getWaitingTitle(), "");
    // Only the very first show() changed the visibility; the swap did not hide the banner.
    EXPECT_EQ (visibilityCalls, 1) << "the banner never left the window";
    ASSERT_EQ (banner.getNumActionButtons(), 2);
    click (*banner.getActionButton (1));
    EXPECT_EQ (undos, 1) << "the waiting notice's actions work once it shows";
    EXPECT_FALSE (banner.isVisible());
}

TEST_F (BannerFixture, ATakeEndedNoticeGoesInFrontOfAStayingOneAndANewTakeEndsIt)
{
    using cindral::notices::Kind;
    banner.show (RouteBanner::amber, "Waiting for the desk", "Outputs are held silent.", { { "Use this computer instead", {} } }, 0);
    // A take-ended notice pushes an ordinary one out of the front, even one without a time limit,
    // and that one waits behind it.
    banner.show (RouteBanner::amber, "The recording stopped", "The device changed its rate.", {}, 0, Kind::takeEnded);
    EXPECT_EQ (banner.getTitle(), "The recording stopped");
    EXPECT_EQ (banner.getWaitingTitle(), "Waiting for the desk");

    banner.show (RouteBanner::amber, "The recording stopped", "Told further.", {}, 0, Kind::takeEnded);
    EXPECT_EQ (banner.getDetail(), "Told further.") << "a newer take-ended notice replaces the older";
    EXPECT_EQ (banner.getWaitingTitle(), "Waiting for the desk") << "and the one behind still waits";

    // Acts as a close that applies only to a take-ended notice; the waiting notice returns
    // together with its button.
    banner.takeStarted();
    EXPECT_EQ (banner.getTitle(), "Waiting for the desk") << "a new take ends the old take's notice";
    ASSERT_EQ (banner.getNumActionButtons(), 1);
    EXPECT_EQ (banner.getActionButton (0)->getButtonText(), "Use this computer instead");

    // The front notice is now an ordinary one, so a second start must leave it alone.
    banner.takeStarted();
    EXPECT_TRUE (banner.isVisible()) << "an ordinary notice is not the take's";

    banner.show (RouteBanner::amber, "Lost USB", "The recording stopped there.", {}, 0, Kind::takeEnded);
    click (banner.getCloseButton());
    EXPECT_EQ (banner.getTitle(), "Waiting for the desk") << "a staying notice comes back after the take's";
    click (banner.getCloseButton());
    EXPECT_FALSE (banner.isVisible());
    // The same notice again, this time with an empty waiting place, so closing it really hides the
    // banner.
    banner.show (RouteBanner::amber, "Lost USB", "The recording stopped there.", {}, 0, Kind::takeEnded);
    click (banner.getCloseButton());
    EXPECT_FALSE (banner.isVisible()) << "closed with nothing waiting";
    banner.show (RouteBanner::brass, "Marker 1 added", {}, {}, 3);
    EXPECT_EQ (banner.getTitle(), "Marker 1 added") << "a closed take-ended notice holds nothing back";
}

TEST_F (BannerFixture, AnUndoThatWaitedBehindATakesEndIsOfferedOnlyWhileItStillApplies)
{
    using cindral::notices::Kind;
    struct Case
    {
        const char* what;
        // How long the notice waits before it comes to the front. Its own time is 1 s, so 1100 ms
        // is just past it.
        int waitedMs;
        // What the Undo action answers when asked whether it still applies.
        bool applies;
        bool offered;
    };
    const Case cases[] = {
        { "read within its time, the routing as it was made", 0, true, true },
        { "the routing changed meanwhile", 0, false, false },
        { "its time ran out while it waited", 1100, true, false },
    };
    for (const auto& c : cases)
    {
        int undos = 0;
        banner.show (RouteBanner::green, "system is back", "The recording stopped at the loss; its files are kept.",
                     { { "Show the files", {} } }, 0, Kind::takeEnded);
        // Undo has a third member, a check of whether it still applies; "Desk setup steps" has
        // none. Undo is dropped when that check says no or when the notice's 1 s ran out while
        // waiting. The button without a check stays in every case.
        banner.show (RouteBanner::green, "system (2 in / 2 out)", "Routed 2 channels 1 to 1.",
                     { { "Desk setup steps", {} }, { "Undo", [&undos] { ++undos; }, [&c] { return c.applies; } } }, 1);
        ASSERT_EQ (banner.getWaitingTitle(), "system (2 in / 2 out)") << c.what;
        // The condition is never true, so this pumps messages for the whole time and real time
        // passes for the waiting notice.
        if (c.waitedMs > 0)
            testing_support::pumpMessagesUntil ([] { return false; }, c.waitedMs);

        click (banner.getCloseButton());
        ASSERT_EQ (banner.getTitle(), "system (2 in / 2 out)") << c.what;
        EXPECT_EQ (banner.getDetail(), "Routed 2 channels 1 to 1.") << c.what << ": the news itself still comes";
        ASSERT_EQ (banner.getNumActionButtons(), c.offered ? 2 : 1) << c.what;
        EXPECT_EQ (banner.getActionButton (0)->getButtonText(), "Desk setup steps") << c.what << ": what does not lapse stays";
        if (c.offered)
        {
            click (*banner.getActionButton (1));
            EXPECT_EQ (undos, 1) << c.what;
        }
        // Hides the banner where no click has done so yet, so that the next case starts clean.
        // After a clicked Undo it is already hidden and this does nothing.
        banner.timerCallback();
        EXPECT_FALSE (banner.isVisible()) << c.what;
    }
}

TEST_F (BannerFixture, AProblemIsToldAtOnceAndTheTakesEndComesBackAfterIt)
{
    using cindral::notices::Kind;
    banner.show (RouteBanner::amber, "The last recording was cut short and has been repaired", " Recording again in a new take.",
                 { { "Show the files", {} } }, 0, Kind::takeEnded);
    // A green notice with a time does not get in front of the take's end, so it waits.
    banner.show (RouteBanner::green, "Routed", "8 channels", {}, 8);
    // This amber notice without a time limit goes straight to the front. The take's end moves to
    // the waiting place, and the "Routed" notice that was there is gone.
    banner.show (RouteBanner::amber, "Lost system", "The JACK device stopped.", { { "Audio settings", {} } }, 0);
    EXPECT_EQ (banner.getTitle(), "Lost system") << "a lost device is not held back";
    EXPECT_EQ (banner.getWaitingTitle(), "The last recording was cut short and has been repaired");

    // With an ordinary notice in front, a new ordinary one replaces it and does not disturb the
    // notice that waits.
    banner.show (RouteBanner::green, "system is back", "Pondera opened it again.", {}, 12);
    EXPECT_EQ (banner.getTitle(), "system is back") << "ordinary replaces ordinary in front";
    EXPECT_EQ (banner.getWaitingTitle(), "The last recording was cut short and has been repaired") << "the take's end still waits";

    banner.timerCallback();   // its 12 s are up
    EXPECT_TRUE (banner.isVisible());
    EXPECT_EQ (banner.getTitle(), "The last recording was cut short and has been repaired");
    EXPECT_EQ (banner.getKind(), Kind::takeEnded);
    ASSERT_EQ (banner.getNumActionButtons(), 1);
    EXPECT_EQ (banner.getActionButton (0)->getButtonText(), "Show the files");
    // The take's end has no time limit, so the countdown of the notice before it must not run on.
    EXPECT_FALSE (banner.isTimerRunning());

    // Sends the take's end back to waiting, so that the new take has to remove it from there and
    // leave the front alone.
    banner.show (RouteBanner::amber, "Lost system", "The JACK device stopped.", {}, 0);
    banner.takeStarted();
    EXPECT_EQ (banner.getTitle(), "Lost system");
    EXPECT_EQ (banner.getWaitingTitle(), "") << "a new take ends the old take's notice that waited too";
}

TEST_F (BannerFixture, PaintShowsTheToneStripeAndTint)
{
    for (auto tone : { RouteBanner::brass, RouteBanner::green, RouteBanner::amber })
    {
        banner.show (tone, "Title", "Detail", {}, 0);
        // With no actions the area between the text and the close button is bare, which keeps the
        // sample points below clear.
        const auto image = banner.createComponentSnapshot (banner.getLocalBounds(), false);
        const auto t = RouteBanner::toneColour (tone);

        // Samples the left edge at half height. The differences in red and green are added up and
        // may reach 6 in total, to allow for rounding.
        const auto stripe = image.getPixelAt (3, 23);
        EXPECT_LE (std::abs (stripe.getRed() - t.getRed()) + std::abs (stripe.getGreen() - t.getGreen()), 6) << tone;

        // The body is the raised colour tinted by 0x1a of the tone.
        const auto tinted = colour::raised.overlaidWith (t.withAlpha ((juce::uint8) 0x1a));
        // Near the top edge, far right of the short title and detail and left of the close button,
        // which starts at 640 - 12 - 30 = 598.
        const auto body = image.getPixelAt (400, 4);
        EXPECT_LE (std::abs (body.getRed() - tinted.getRed()) + std::abs (body.getGreen() - tinted.getGreen())
                       + std::abs (body.getBlue() - tinted.getBlue()), 6) << tone;
    }
}
} // namespace
