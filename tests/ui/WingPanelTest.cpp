// The network desk panel driven as a user would: buttons clicked, against
// the WING stand-in on free loopback ports, with a small host standing in
// for the main window.

#include "ui/WingPanel.h"
#include "tests/desk/PanelTestSupport.h"

#include "ui/Theme.h"
#include "tests/common/TestSupport.h"
#include "tools/deskstandin/WingTable.h"

#include <gtest/gtest.h>

using cindral::WingPanel;
using cindral::deskpanel::Page;

namespace
{
bool waitForPage (WingPanel& panel, Page page)
{
    return testing_support::pumpMessagesUntil ([&] { return panel.core().page == page && ! panel.core().jobRunning(); }, 15000);
}

void click (juce::Button& b)
{
    ASSERT_TRUE (b.isVisible()) << b.getButtonText();
    b.onClick();
}

class WingPanelFixture : public ::testing::Test
{
protected:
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
    EXPECT_EQ (panel.closeButton.getBounds().getRight(), 640 - 24);
    EXPECT_EQ (panel.searchAgainButton.getBounds().getRight(), 640 - 24);

    // The heading is drawn in amber.
    juce::Image image (juce::Image::ARGB, 640, 600, true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
    bool amber = false;
    for (int x = 24; x < 200 && ! amber; ++x)
        for (int y = 110; y < 134 && ! amber; ++y)
            amber = image.getPixelAt (x, y) == cindral::theme::colour::amber;
    EXPECT_TRUE (amber);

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
    std::vector<cindral::deskpanel::Report> reports;
    t.settings.setValue ("wing.ip", "127.0.0.1");  // the panel searches that address as it opens
    {
        WingPanel panel (t.settings, 0, cindral::remote::make ("WING", { desk.discoveryPort(), false }), desk.controlPort());
        panel.core().onReport = [&] (const cindral::deskpanel::Report& r) { reports.push_back (r); };
        ASSERT_TRUE (waitForPage (panel, Page::planning));
        EXPECT_TRUE (panel.lastChannelBox.isVisible());
        EXPECT_EQ (panel.lastChannelBox.getSelectedId(), 4);
        EXPECT_TRUE (panel.viewport.isVisible());
        EXPECT_EQ (panel.lines.getHeight(), 26 * (int) panel.lines.lines.size() + 8);
        EXPECT_EQ (panel.mainButton.getButtonText(), "Apply to the WING");

        click (panel.mainButton);
        ASSERT_TRUE (waitForPage (panel, Page::status));
        EXPECT_EQ (panel.core().title, "Through Pondera");
        EXPECT_EQ (panel.mainButton.getButtonText(), "Desk only (bypass Pondera)");
        EXPECT_EQ (panel.secondButton.getButtonText(), "Restore original routing");
        EXPECT_TRUE (panel.mirrorCard.isVisible());
        EXPECT_EQ (panel.mirrorCard.getButtonText(), juce::String::fromUTF8 ("WING  →  Pondera"));
        ASSERT_EQ (reports.size(), 1u);

        desk.setSilent (true);  // the switch now waits on the desk
        click (panel.mainButton);
        EXPECT_EQ (panel.core().page, Page::working);
    }
    testing_support::pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_EQ (reports.size(), 1u);  // the closed panel's result never arrived
}
