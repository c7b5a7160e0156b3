// The network desk panel driven as a user would: buttons clicked, against
// the WING stand-in on free loopback ports, with a small host standing in
// for the main window.

#include "ui/WingPanel.h"
#include "tests/desk/PanelTestSupport.h"

#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "tools/deskstandin/WingTable.h"

#include <gtest/gtest.h>

using cindral::WingPanel;
using cindral::deskpanel::Page;

namespace
{
// Pumps the message loop until the panel shows the page asked for and its job has ended, or the
// limit of 15000 runs out and the result is false. The page alone is not enough: callers go on to
// click buttons or write into the core, and a job still under way could change what they see.
bool waitForPage (WingPanel& panel, Page page)
{
    return testing_support::pumpMessagesUntil ([&] { return panel.core().page == page && ! panel.core().jobRunning(); }, 15000);
}

// Calls the handler directly, so its effects are there when this returns, without a mouse event
// and without asking whether the button is enabled. The assertion leaves just this helper: after a
// hidden button the calling test still runs on.
void click (juce::Button& b)
{
    ASSERT_TRUE (b.isVisible()) << b.getButtonText();
    b.onClick();
}

class WingPanelFixture : public ::testing::Test
{
protected:
    // The theme is started before a test builds its panel. A derived fixture that overrides this
    // has to call it first.
    void SetUp() override { cindral::theme::startUp(); }
};
} // namespace

TEST_F (WingPanelFixture, NoDeskShowsTheAmberHeadingTheIpFieldAndOnlyCancel)
{
    TempSettings t;
    deskstandin::OscStandIn nobody;
    nobody.setDiscoveryReplies ({});
    ASSERT_TRUE (nobody.start());
    t.settings.setValue ("wing.ip", "127.0.0.1");
    WingPanel panel (t.settings, 0, cindral::remote::make ("WING", { nobody.discoveryPort(), false }), nobody.controlPort());
    int closed = 0;
    panel.onClose = [&] { ++closed; };
    EXPECT_EQ (panel.getWidth(), 640);
    EXPECT_EQ (panel.getHeight(), 600);
    // No message has been pumped yet, so this page and title come from the constructor itself.
    EXPECT_EQ (panel.core().page, Page::searching);
    EXPECT_EQ (panel.core().title, "Looking for the WING at 127.0.0.1...");

    ASSERT_TRUE (waitForPage (panel, Page::choose));
    EXPECT_EQ (panel.core().title, "No WING answered");
    EXPECT_TRUE (panel.ipField.isVisible());
    EXPECT_TRUE (panel.connectButton.isVisible());
    EXPECT_TRUE (panel.searchAgainButton.isVisible());
    EXPECT_FALSE (panel.mainButton.isVisible());
    EXPECT_FALSE (panel.secondButton.isVisible());
    EXPECT_EQ (panel.closeButton.getButtonText(), "Cancel");
    // The footer and the address row both end at the 24 pixel margin: 640 - 24 = 616.
    EXPECT_EQ (panel.closeButton.getBounds().getRight(), 640 - 24);
    EXPECT_EQ (panel.searchAgainButton.getBounds().getRight(), 640 - 24);

    // The heading is drawn in amber.
    juce::Image image (juce::Image::ARGB, 640, 600, true);
    {
        // The graphics context gets its own scope so that drawing is finished before pixels are
        // read.
        juce::Graphics g (image);
        panel.paint (g);
    }
    // An exact match needs a pixel fully covered by ink, since the edges of letters blend with the
    // background. One such pixel ends both loops.
    bool amber = false;
    for (int x = 24; x < 200 && ! amber; ++x)
        for (int y = 110; y < 134 && ! amber; ++y)
            amber = image.getPixelAt (x, y) == cindral::theme::colour::amber;
    EXPECT_TRUE (amber);

    // Closing is a request to the host through onClose. The panel lives on the test's stack and is
    // still there afterwards.
    click (panel.closeButton);
    EXPECT_EQ (closed, 1);
}

TEST_F (WingPanelFixture, ApplyThroughTheFooterAndCloseWhileSwitching)
{
    TempSettings t;
    deskstandin::OscStandIn desk;
    deskstandin::loadWing (desk, "USB");
    for (int n = 1; n <= 4; ++n)
        deskstandin::setWingChannel (desk, n, { "Ch" + juce::String (n), "LCL", n, "OFF", 1, 0, 0, "M" });
    desk.setDiscoveryReplies ({ { "WING,127.0.0.1,FOH,ngc-full,S1,3.0", false } });
    ASSERT_TRUE (desk.start());
    // Declared outside the panel's block, because the callback writes into it and the count is
    // read once more after the panel is gone.
    std::vector<cindral::deskpanel::Report> reports;
    t.settings.setValue ("wing.ip", "127.0.0.1");  // the panel searches that address as it opens
    {
        WingPanel panel (t.settings, 0, cindral::remote::make ("WING", { desk.discoveryPort(), false }), desk.controlPort());
        panel.core().onReport = [&] (const cindral::deskpanel::Report& r) { reports.push_back (r); };
        // The one desk that answers leads to its plan without a click on the choose page.
        ASSERT_TRUE (waitForPage (panel, Page::planning));
        EXPECT_TRUE (panel.lastChannelBox.isVisible());
        EXPECT_EQ (panel.lastChannelBox.getSelectedId(), 4);
        EXPECT_TRUE (panel.viewport.isVisible());
        // Each line of the plan takes 26 pixels, plus 8 for the whole list: five lines would make
        // 138.
        EXPECT_EQ (panel.lines.getHeight(), 26 * (int) panel.lines.lines.size() + 8);
        EXPECT_EQ (panel.mainButton.getButtonText(), "Apply to the WING");

        click (panel.mainButton);
        ASSERT_TRUE (waitForPage (panel, Page::status));
        EXPECT_EQ (panel.core().title, "Through Pondera");
        EXPECT_EQ (panel.mainButton.getButtonText(), "Desk only (bypass Pondera)");
        EXPECT_EQ (panel.secondButton.getButtonText(), "Restore original routing");
        EXPECT_TRUE (panel.mirrorCard.isVisible());
        EXPECT_EQ (panel.mirrorCard.getButtonText(), juce::String::fromUTF8 ("WING  →  Pondera"));
        // Applying reports once. The check after the block compares with this count, so it has to
        // be exact here.
        ASSERT_EQ (reports.size(), 1u);

        desk.setSilent (true);  // the switch now waits on the desk
        // The same footer button now stands for the bypass. The working page is checked without
        // pumping, so the click itself must have set it.
        click (panel.mainButton);
        EXPECT_EQ (panel.core().page, Page::working);
    }
    // The panel was destroyed with its switch still waiting. Pumping gives a late result the
    // chance to arrive, and it must not reach the callback.
    testing_support::settleMessages (300);
    EXPECT_EQ (reports.size(), 1u);  // the closed panel's result never arrived
}

namespace
{
/** A panel that found no desk (so no job runs) and shows whatever page the test writes into its core. */
class WingPanelPages : public WingPanelFixture
{
protected:
    // Waiting for the choose page ends the opening search. Were it still running, its result could
    // replace the page a test writes into the core. A failed assertion here keeps the test body
    // from running.
    void SetUp() override
    {
        WingPanelFixture::SetUp();
        nobody.setDiscoveryReplies ({});
        ASSERT_TRUE (nobody.start());
        t.settings.setValue ("wing.ip", "127.0.0.1");
        panel = std::make_unique<WingPanel> (t.settings, 0, cindral::remote::make ("WING", { nobody.discoveryPort(), false }),
                                             nobody.controlPort());
        ASSERT_TRUE (waitForPage (*panel, Page::choose));
    }

    void show (Page page, int consoles, int w, int h)
    {
        auto& core = panel->core();
        core.consoles.clear();
        for (int i = 0; i < consoles; ++i)
            core.consoles.push_back ({ "127.0.0." + juce::String (i + 1), "Desk " + juce::String (i + 1), "ngc-full",
                                       "S" + juce::String (i + 1), "3.0", {}, {} });
        if (page == Page::status)
        {
            core.console = { "127.0.0.1", "FOH", "ngc-full", "S1", "3.0", {}, {} };
            core.through = true;
            core.title = "Through Pondera";
            core.detail = "4 channels now go through Pondera. The desk's original routing is saved.";
        }
        core.page = page;
        // Fields written directly announce nothing, so the change is announced here. It also has
        // to lay the page out: setSize does nothing when the size stays the same, as between the
        // first two choose cases, both 640 by 600.
        core.onChanged();
        panel->setSize (w, h);
    }

    TempSettings t;
    deskstandin::OscStandIn nobody;
    std::unique_ptr<WingPanel> panel;
};
} // namespace

TEST_F (WingPanelPages, ChoosePageLayout)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int w, h, consoles;
        // The address row is filled from the right. At 640 wide, "again" takes 130 up to 616 and
        // starts at 486, a gap of 8 puts "connect" at 378 to 478, and the field keeps 24 to 370,
        // which is 346. At 200 wide "connect" is left with 14 and the field with nothing.
        R first, last, ip, connect, again;
    };
    // Desk buttons 44 high with 8 between, under a 40 (or, with none, 96)
    // high heading; the address row 36 below them; everything shrinks to
    // what is left, never below nothing.
    const Case cases[] {
        { 640, 600, 3, { 24, 150, 592, 44 }, { 24, 254, 592, 44 }, { 24, 342, 346, 38 }, { 378, 342, 100, 38 }, { 486, 342, 130, 38 } },
        { 640, 600, 0, {}, {}, { 24, 242, 346, 38 }, { 378, 242, 100, 38 }, { 486, 242, 130, 38 } },
        { 360, 600, 1, { 24, 150, 312, 44 }, { 24, 150, 312, 44 }, { 24, 238, 66, 38 }, { 98, 238, 100, 38 }, { 206, 238, 130, 38 } },
        { 200, 300, 3, { 24, 150, 152, 44 }, { 24, 218, 152, 0 }, { 24, 218, 0, 0 }, { 24, 218, 14, 0 }, { 46, 218, 130, 0 } },
    };
    // With three desks the buttons start at 150, 202 and 254. The last ends at 298, and the gap of
    // 8 plus 36 puts the address row at 342. In the 300 high window the room ends at 218, so the
    // third button and the row have no height.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + ", " + juce::String (c.consoles) + " desks");
        show (Page::choose, c.consoles, c.w, c.h);
        ASSERT_EQ (panel->consoleButtons.size(), c.consoles);
        // With no desks getFirst() and getLast() give null, and the two rectangles of the case are
        // left unused.
        if (c.consoles > 0)
        {
            EXPECT_EQ (panel->consoleButtons.getFirst()->getBounds(), c.first);
            EXPECT_EQ (panel->consoleButtons.getLast()->getBounds(), c.last);
            EXPECT_TRUE (panel->consoleButtons.getFirst()->isVisible());
        }
        EXPECT_EQ (panel->ipField.getBounds(), c.ip);
        EXPECT_EQ (panel->connectButton.getBounds(), c.connect);
        EXPECT_EQ (panel->searchAgainButton.getBounds(), c.again);
        EXPECT_EQ (panel->closeButton.getBounds().getRight(), c.w - 24);
        EXPECT_FALSE (panel->mirrorCard.isVisible());
    }
}

TEST_F (WingPanelPages, StatusPageLayout)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int w, h;
        // At 640 wide, 592 less the gap of 10 is shared as 291 each, so the second card starts at
        // 24 + 291 + 10 = 325. At 380 high the footer begins at 298, which leaves 298 - 264 = 34;
        // at 320 high it begins above 264, which leaves 0.
        R mirror, push;
    };
    // Two cards side by side 172 below the header, 10 apart, at most 40
    // high and only what is left above the footer.
    const Case cases[] {
        { 640, 600, { 24, 264, 291, 40 }, { 325, 264, 291, 40 } },
        { 360, 600, { 24, 264, 151, 40 }, { 185, 264, 151, 40 } },
        { 640, 380, { 24, 264, 291, 34 }, { 325, 264, 291, 34 } },
        { 640, 320, { 24, 264, 291, 0 }, { 325, 264, 291, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        show (Page::status, 0, c.w, c.h);
        // Visibility is separate from size: in the lowest window the cards have no height and
        // still count as visible.
        EXPECT_TRUE (panel->mirrorCard.isVisible());
        EXPECT_TRUE (panel->pushCard.isVisible());
        EXPECT_EQ (panel->mirrorCard.getBounds(), c.mirror);
        EXPECT_EQ (panel->pushCard.getBounds(), c.push);
        // The pages share the panel's child components. The field was visible on the choose page
        // the fixture started from, so this page has to hide it.
        EXPECT_FALSE (panel->ipField.isVisible());
        // Nothing was saved by Pondera, so only Close.
        EXPECT_EQ (panel->closeButton.getButtonText(), "Close");
        EXPECT_FALSE (panel->mainButton.isVisible());
        EXPECT_EQ (panel->closeButton.getBounds().getRight(), c.w - 24);
    }
}

TEST_F (WingPanelPages, StatusPagePicture)
{
    namespace colour = cindral::theme::colour;
    show (Page::status, 0, 640, 600);
    cindral::CindralLookAndFeel lookAndFeel;
    const auto image = ui_test::snapshot (*panel, lookAndFeel, 640, 600);
    ui_test::keepShot (image, "wing-panel-status.png");

    // The card (24, 110, 592, 112) is green over the panel, a desk that goes through Pondera.
    const auto card = image.getPixelAt (605, 215);
    EXPECT_LT (ui_test::distance (card, colour::panel.overlaidWith (colour::green.withAlpha ((juce::uint8) 0x14))), 4)
        << card.toString();
    // Its status dot, centred on the title row.
    const auto dot = image.getPixelAt (50, 143);
    EXPECT_LT (ui_test::distance (dot, colour::green), 6) << dot.toString();
    // The header's rule (a translucent hairline) and the bare panel beside the subtitle.
    EXPECT_LT (ui_test::distance (image.getPixelAt (320, 91), colour::panel.overlaidWith (colour::line2)), 4);
    // x = 630 is right of the margin at 616, where no text is laid out.
    EXPECT_LT (ui_test::distance (image.getPixelAt (630, 80), colour::panel), 4);
}

TEST_F (WingPanelPages, TheSecondFooterButtonRestoresOrReadsTheDeskAgain)
{
    auto& core = panel->core();
    core.console = { "127.0.0.1", "FOH", "ngc-full", "S1", "3.0", {}, {} };
    core.planMode = 0;
    core.plan.channels = 2;

    // Another desk's original is kept: the button reads the desk again, it never restores.
    core.canRestore = false;
    core.rereadPending = true;
    core.page = Page::planning;
    core.onChanged();
    ASSERT_EQ (panel->secondButton.getButtonText(), "Read again");
    click (panel->secondButton);
    // No message is pumped in this test's body, so both halves check the pages that the clicks set
    // at once.
    EXPECT_EQ (core.page, Page::reading);
    EXPECT_EQ (core.title, "Reading the routing of the WING...");

    // This desk's original: Restore, which finds nothing kept here and says so without a job.
    core.canRestore = true;
    core.rereadPending = false;
    core.page = Page::planning;
    core.onChanged();
    ASSERT_EQ (panel->secondButton.getButtonText(), "Restore original routing");
    click (panel->secondButton);
    EXPECT_EQ (core.page, Page::error);
    EXPECT_EQ (core.title, "Couldn't restore the original routing");
}

TEST_F (WingPanelPages, ADeskThatAnswersAgainIsToldOfOnTopOfThePlanAndALongStatusStaysInItsCard)
{
    namespace colour = cindral::theme::colour;
    using cindral::deskpanel::Line;
    using cindral::deskpanel::Tone;
    auto& core = panel->core();
    core.console = { "127.0.0.3", "FOH", "X32", "X32@127.0.0.3", {}, {}, {} };
    core.planMode = 0;
    core.title = "4 channels will go through Pondera";
    core.answeredAgain = { "It took 3 of the 6 routing changes Pondera sent, and it still listens to its own inputs.",
                           "Apply to finish the set-up, or Restore to put its original routing back." };
    // Builds the plan's lines from the fields above, with the answeredAgain sentences under a
    // heading of their own in front. The heading names the WING although this console carries X32.
    core.showPlan();
    panel->setSize (640, 600);
    cindral::CindralLookAndFeel lookAndFeel;
    const auto plan = ui_test::snapshot (*panel, lookAndFeel, 640, 600);
    ui_test::keepShot (plan, "wing-panel-answers-again.png");
    ASSERT_EQ (core.lines().front(), (Line { "The WING answers again", Tone::amber, true }));

    // Amber ink in the table's first rows (from y = 158), none in the title above.
    const auto amberIn = [&] (int top, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = 24; x < 616; ++x)
                if (ui_test::distance (plan.getPixelAt (x, y), colour::amber) < 40)
                    return true;
        return false;
    };
    EXPECT_TRUE (amberIn (160, 240));
    // The title band has to be free of amber, which tells this page from the one where no desk
    // answered and the heading itself is amber.
    EXPECT_FALSE (amberIn (110, 146));

    // The longest status sentence still ends inside its card (24, 110, 592, 112).
    core.title = "Through Pondera";
    core.detail = "Channels 1 to 32 are set up for Pondera. Pondera keeps no routing from before for this address. "
                  "Pondera keeps the routing of \"FOH\" from 127.0.0.3: if this is that desk, renamed or moved, "
                  "Restore works once it answers there again.";
    core.through = true;
    core.page = Page::status;
    core.onChanged();
    const auto status = ui_test::snapshot (*panel, lookAndFeel, 640, 600);
    ui_test::keepShot (status, "wing-panel-moved-desk.png");
    // The point checked in StatusPagePicture again, near the card's lower right corner: text
    // running that far would put ink over the plain tint.
    const auto card = status.getPixelAt (605, 215);
    EXPECT_LT (ui_test::distance (card, colour::panel.overlaidWith (colour::green.withAlpha ((juce::uint8) 0x14))), 4);
}
