// The main window's geometry as a pure function: the reference window, the
// rows that come and go above the mixer, the learn panel, the mix-target
// bar's children, and windows too small for what they hold.

#include "model/UserKeys.h"
#include "halvoui/Fonts.h"
#include "model/ChannelColours.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "ui/main/MainLayout.h"

#include <gtest/gtest.h>

namespace
{
using cindral::layoutMainWindow;
using cindral::layoutTargetBar;
using cindral::MainLayoutInput;
using R = juce::Rectangle<int>;

// Declared ahead of its body because window() calls it first. The default of 150 stands here
// alone, since C++ does not let the definition below repeat a default argument in the same scope.
cindral::TargetBarTexts texts (std::initializer_list<float> targetWidths, float modeWidth = 150.0f);

// The common starting point of the window tests: each takes this input and alters only the fields
// it is about, so a changed number here moves the expectations of many tests at once.
MainLayoutInput window (int w, int h)
{
    MainLayoutInput in;
    in.width = w;
    in.height = h;
    // Fixed rather than scaled with w, so in a narrow window this area lies partly or wholly past
    // the right edge.
    in.sceneArea = { 400, 16, 500, 40 };
    in.bar = texts ({ 55.0f });
    in.bar.mode = { 150.0f, 160 };
    in.paletteSize = 12;
    return in;
}

/** Target labels of these widths, each needing 10 pixels more than its text. */
cindral::TargetBarTexts texts (std::initializer_list<float> targetWidths, float modeWidth)
{
    cindral::TargetBarTexts t;
    for (float w : targetWidths)
        t.targets.push_back ({ w, (int) w + 10 });
    // The cast drops any fraction before the 10 is added, so the whole-pixel need can be less than
    // 10 above a fractional text width.
    t.mode = { modeWidth, (int) modeWidth + 10 };
    // These four needs are constants, so between tests that use this helper only the target and
    // mode widths change what the bar must hold.
    t.addBusNeed = 70;
    t.countNeed = 100;
    t.audioIONeed = 110;
    t.moreNeed = 72;
    return t;
}

// The numbers depend on each other. The main section starts at 1440 - 24 - 230 = 1186, and the
// target bar stops 20 before it, at 1166. Going down, the bar ends at 128, the user keys follow 8
// later at 136, and the strip panel 10 below their end at 196. Footer and main section both end at
// 884, which leaves 16 pixels under them.
TEST (MainLayout, ReferenceWindow)
{
    const auto l = layoutMainWindow (window (1440, 900));
    EXPECT_EQ (l.topBar, R (0, 0, 1440, 72));
    EXPECT_EQ (l.sceneBar, R (400, 16, 500, 40));
    EXPECT_TRUE (l.sceneBarVisible);
    EXPECT_EQ (l.mainSection, R (1186, 88, 230, 796));
    EXPECT_EQ (l.targetBar, R (24, 88, 1142, 40));
    EXPECT_EQ (l.userKeys, R (24, 136, 1142, 50));
    EXPECT_EQ (l.stripPanel, R (24, 196, 1142, 656));
    EXPECT_EQ (l.footer, R (24, 862, 1142, 22));
    EXPECT_EQ (l.viewport, R (36, 208, 1118, 632));
    // The volunteer view leaves the 72-pixel top bar uncovered, while the welcome view takes the
    // whole window.
    EXPECT_EQ (l.volunteer, R (0, 72, 1440, 828));
    EXPECT_EQ (l.welcome, R (0, 0, 1440, 900));
    EXPECT_TRUE (l.learnPanel.isEmpty());
    // 10 pixels between panel and footer, 12 inside the panel on every side.
    EXPECT_EQ (l.footer.getY() - l.stripPanel.getBottom(), 10);
    EXPECT_EQ (l.stripPanel.reduced (12), l.viewport);
    // The empty mixer's button: centred across the panel, 40 below its middle.
    EXPECT_EQ (l.openAudioSettings.getWidth(), 220);
    EXPECT_EQ (l.openAudioSettings.getCentreX(), l.stripPanel.getCentreX());
    // Centring a height of 44 in the 656-pixel panel gives an offset of 306, so the button's top
    // is at 196 + 306 + 40 = 542.
    EXPECT_EQ (l.openAudioSettings.getY(), 196 + (656 - 44) / 2 + 40);
}

// The band adds its own 30 pixels, the banner 46 plus a 12-pixel gap above it, and the two shifts
// add up to 88. Whatever is anchored to the bottom keeps its lower edge, so the strip panel and
// main section lose in height exactly what they lose at the top.
TEST (MainLayout, BandAndBannerPushTheBodyDown)
{
    struct Case { bool band, banner; int shift; };
    for (const auto c : { Case { true, false, 30 }, Case { false, true, 58 }, Case { true, true, 88 } })
    {
        auto in = window (1440, 900);
        in.modeBandVisible = c.band;
        in.bannerVisible = c.banner;
        const auto l = layoutMainWindow (in);
        SCOPED_TRACE (c.shift);
        EXPECT_EQ (l.targetBar, R (24, 88 + c.shift, 1142, 40));
        EXPECT_EQ (l.mainSection, R (1186, 88 + c.shift, 230, 796 - c.shift));
        EXPECT_EQ (l.userKeys.getY(), 136 + c.shift);
        EXPECT_EQ (l.stripPanel, R (24, 196 + c.shift, 1142, 656 - c.shift));
        EXPECT_EQ (l.footer, R (24, 862, 1142, 22)) << "the footer stays at the bottom";
        EXPECT_EQ (l.volunteer, R (0, 72 + c.shift, 1440, 828 - c.shift));
        if (c.band)
        {
            EXPECT_EQ (l.modeBand, R (0, 72, 1440, 30));
        }
        if (c.banner)
        {
            // The banner hangs from whatever is above it: y is 84 under the top bar alone and 114
            // when the band comes between.
            EXPECT_EQ (l.banner, R (24, 72 + (c.band ? 30 : 0) + 12, 1392, 46));
        }
    }
}

// A shown summary costs its own height plus a 12-pixel gap, and a height of 0 costs nothing, not
// even the gap. With the banner and a summary of 130 the shift is 58 + 142 = 200, so the target
// bar moves from 88 to 288.
TEST (MainLayout, TheRecordingSummaryTakesTheHeightItsTextNeedsUnderTheBanner)
{
    struct Case { bool banner; int summary; };
    for (const auto c : { Case { false, 130 }, Case { true, 130 }, Case { true, 0 } })
    {
        auto in = window (1440, 900);
        in.bannerVisible = c.banner;
        in.summaryHeight = c.summary;
        const auto l = layoutMainWindow (in);
        const int above = 72 + (c.banner ? 58 : 0);
        const int shift = (c.banner ? 58 : 0) + (c.summary > 0 ? c.summary + 12 : 0);
        SCOPED_TRACE (shift);
        // Summary and banner share noticeWidth, so they line up at both edges. A height of 0 must
        // give a wholly empty rectangle, not one with a position and no height.
        EXPECT_EQ (l.summary, c.summary > 0 ? R (24, above + 12, cindral::noticeWidth (1440), c.summary) : R());
        EXPECT_EQ (l.targetBar.getY(), 88 + shift);
        EXPECT_EQ (l.volunteer.getY(), 72 + shift);
        if (c.banner)
            EXPECT_EQ (l.banner.getWidth(), cindral::noticeWidth (1440));
    }
}

// The expected widths follow a third of the window, rounded down and capped at 360: 900 gives 300,
// 1000 gives 333, and 1440 would give 480 but stops at 360.
TEST (MainLayout, LearnPanelTakesTheRightEdge)
{
    struct Case { int w, panel; };
    for (const auto c : { Case { 900, 300 }, Case { 1440, 360 }, Case { 1000, 333 } })
    {
        auto in = window (c.w, 900);
        in.learnPanelOpen = true;
        const auto l = layoutMainWindow (in);
        EXPECT_EQ (l.learnPanel, R (c.w - c.panel, 72, c.panel, 828)) << c.w;
        // The main section now ends 24 pixels left of the panel.
        EXPECT_EQ (l.mainSection.getRight(), c.w - c.panel - 24) << c.w;
        // The 20-pixel gap of the reference window must survive, so the target bar gives up the
        // width and the main section moves left whole.
        EXPECT_EQ (l.targetBar.getRight() + 20, l.mainSection.getX()) << c.w;
    }
}

// The limit is inclusive: 299 hides the bar and 300 shows it. It depends on the width of the area
// handed in, not on the window, which stays the same here.
TEST (MainLayout, SceneBarNeedsThreeHundredPixels)
{
    auto in = window (1440, 900);
    in.sceneArea = { 300, 10, 299, 40 };
    EXPECT_FALSE (layoutMainWindow (in).sceneBarVisible);
    in.sceneArea.setWidth (300);
    EXPECT_TRUE (layoutMainWindow (in).sceneBarVisible);
}

TEST (TargetBar, ButtonWidthsFollowTheirLabels)
{
    struct Case { float text; int width; };
    // A button is its text plus 30, held between 80 and 160. The cases sit on both sides of each
    // limit, and 129.9 shows that fractions are cut, not rounded: 159.9 becomes 159.
    const Case cases[] { { 0.0f, 80 }, { 40.0f, 80 }, { 49.9f, 80 }, { 50.0f, 80 }, { 100.0f, 130 },
                         { 129.9f, 159 }, { 130.0f, 160 }, { 200.0f, 160 } };
    for (const auto c : cases)
        EXPECT_EQ (cindral::targetButtonWidth (c.text), c.width) << c.text;

    // The mode button is its text plus 34 but at least 120, so 86 is the text width at which the
    // minimum is met exactly.
    struct ModeCase { float text; int width; };
    for (const auto c : { ModeCase { 60.0f, 120 }, ModeCase { 86.0f, 120 }, ModeCase { 150.0f, 184 }, ModeCase { 186.0f, 220 } })
        EXPECT_EQ (cindral::modeButtonWidth (c.text), c.width) << c.text;
}

// Targets run from the left at 92 with 4 pixels between them, and "+ Add bus" comes 6 after the
// last, ending at 572. The other children are placed from the right edge inwards, so the two
// groups can run into each other.
TEST (TargetBar, ChildrenFromBothEnds)
{
    const auto bar = layoutTargetBar (1142, 40, texts ({ 40.0f, 100.0f, 200.0f }), 0, 12);
    ASSERT_EQ (bar.targetButtons.size(), 3u);
    EXPECT_EQ (bar.targetButtons[0], R (92, 4, 80, 32));
    EXPECT_EQ (bar.targetButtons[1], R (176, 4, 130, 32));
    EXPECT_EQ (bar.targetButtons[2], R (310, 4, 160, 32));
    EXPECT_EQ (bar.addBus, R (476, 4, 96, 32));

    EXPECT_EQ (bar.channelCount, R (1142 - 128, 4, 128, 32));
    EXPECT_EQ (bar.audioIO, R (1142 - 128 - 8 - 140, 4, 140, 32));
    EXPECT_EQ (bar.modeButton.getRight() + 8, bar.audioIO.getX());
    EXPECT_EQ (bar.modeButton.getWidth(), 184);
    EXPECT_EQ (bar.swatches.getRight() + 16, bar.modeButton.getX());
    // Each swatch takes 21 pixels after a lead of 54, 306 in all. The rectangle keeps this full
    // width even when hidden: here it would start at 352, well inside the target buttons.
    EXPECT_EQ (bar.swatches.getWidth(), 21 * 12 + 54);
    EXPECT_FALSE (bar.swatchesVisible) << "three wide target buttons leave them no room";
    EXPECT_TRUE (layoutTargetBar (1142, 40, texts ({ 40.0f }), 0, 12).swatchesVisible);
    EXPECT_TRUE (bar.overflow.empty());
    EXPECT_TRUE (bar.more.isEmpty());
}

TEST (TargetBar, SwatchesHideWhenTheyWouldMeetAddBus)
{
    // The swatches show only while "+ Add bus" ends more than 16 pixels
    // before where they would begin at full width.
    const int fixed = 92 + 80 + 6 + 96 + 16;  // left side with one button, plus the gap
    // The two sums are 290 and 726. At 1016 wide the swatches would begin exactly 16 after "+ Add
    // bus", which is still too close; one more pixel shows them.
    const int right = 128 + 8 + 140 + 8 + 120 + 16 + 21 * 12 + 54;
    EXPECT_FALSE (layoutTargetBar (fixed + right, 40, texts ({ 10.0f }, 10.0f), 0, 12).swatchesVisible);
    EXPECT_TRUE (layoutTargetBar (fixed + right + 1, 40, texts ({ 10.0f }, 10.0f), 0, 12).swatchesVisible);
    EXPECT_FALSE (layoutTargetBar (600, 40, texts ({ 10.0f, 10.0f, 10.0f }, 10.0f), 0, 12).swatchesVisible);
}

TEST (TargetBar, TheSendsNoteStaysClearOfTheButtonsAndTheSwatchesMakeRoomForIt)
{
    cindral::theme::startUp();
    const auto palette = (int) cindral::colours::palette().size();
    const auto mode = juce::String::fromUTF8 ("Plug-ins on a desk \xc2\xb7 1 to 1  \xe2\x96\xbe");
    struct Case { int width; int buses; bool shown; };
    const Case cases[] {
        { 1440, 1, true }, { 1440, 2, true }, { 1440, 3, true },   // the first size, a show's wedges
        { 1440, 8, false }, { 1000, 1, false }, { 1000, 8, false }, { 1920, 6, true },
    };
    for (const auto& c : cases)
    {
        auto in = window (c.width, 900);
        in.paletteSize = palette;
        std::vector<juce::String> labels { "Main L/R" };
        for (int b = 1; b <= c.buses; ++b)
            labels.push_back ("Wedge " + juce::String (b));
        const auto bus = "Wedge " + juce::String (c.buses);
        in.bar = cindral::measureTargetBar (labels, mode, "8 channels", bus, cindral::targetBarHeight);
        // "Main L/R" is label 0, so bus number b is also its index, and this selects the last bus,
        // whose name the note carries.
        in.selectedTarget = c.buses;
        const auto bar = layoutMainWindow (in).bar;
        const auto what = juce::String (c.width) + " wide, " + juce::String (c.buses) + " buses";

        EXPECT_EQ (! bar.sendsNote.isEmpty(), c.shown) << what;
        if (bar.sendsNote.isEmpty())
            continue;
        // With the swatches hidden, the note may reach as far as the mode button, so the limit on
        // the right depends on what is showing.
        const int firstOnTheRight = bar.swatchesVisible ? bar.swatches.getX() : bar.modeButton.getX();
        EXPECT_GE (bar.sendsNote.getX(), bar.addBus.getRight() + 16) << what;
        EXPECT_LE (bar.sendsNote.getRight(), firstOnTheRight - 16) << what;
        EXPECT_TRUE (cindral::textfit::fits (cindral::sendsNoteText (bus), cindral::sendsNoteFont(), bar.sendsNote, 2)) << what;
        if (bar.swatchesVisible)
            EXPECT_GE ((float) bar.sendsNote.getWidth(), in.bar.noteOneLine) << what << ": the swatches took its room";
    }

    // With the faders on the main mix the swatches keep the room they had;
    // a note that cannot show whole takes nothing from them.
    auto in = window (1440, 900);
    EXPECT_TRUE (layoutMainWindow (in).bar.swatchesVisible);
    in.bar.noteOneLine = 2000.0f;
    in.bar.noteTwoLines = 1000.0f;
    EXPECT_FALSE (layoutMainWindow (in).bar.swatchesVisible);
    EXPECT_TRUE (layoutMainWindow (in).bar.sendsNote.isEmpty());
}

TEST (MainLayout, TinyWindowsNeverGoNegative)
{
    // Zero is allowed here, so isEmpty() would not do as the check: it is true for zero and
    // negative sizes alike.
    auto nonNegative = [] (const R& r) { return r.getWidth() >= 0 && r.getHeight() >= 0; };
    for (const auto size : { R (0, 0, 0, 0), R (0, 0, 10, 10), R (0, 0, 60, 80), R (0, 0, 120, 110), R (0, 0, 200, 140),
                             R (0, 0, 400, 200) })
    {
        // The three low bits switch the band, the banner and the learn panel, so 0 to 7 covers
        // every combination at each size.
        for (int options = 0; options < 8; ++options)
        {
            auto in = window (size.getWidth(), size.getHeight());
            in.modeBandVisible = (options & 1) != 0;
            in.bannerVisible = (options & 2) != 0;
            in.learnPanelOpen = (options & 4) != 0;
            in.bar = texts ({ 40.0f, 100.0f, 200.0f, 60.0f });
            const auto l = layoutMainWindow (in);
            SCOPED_TRACE (size.toString() + " options " + juce::String (options));
            for (const auto& r : { l.topBar, l.modeBand, l.banner, l.volunteer, l.learnPanel, l.mainSection, l.targetBar,
                                   l.userKeys, l.footer, l.stripPanel, l.viewport, l.bar.addBus, l.bar.channelCount,
                                   l.bar.audioIO, l.bar.modeButton, l.bar.swatches, l.bar.more, l.bar.sendsNote })
                EXPECT_TRUE (nonNegative (r)) << r.toString();
            for (const auto& r : l.bar.targetButtons)
            {
                EXPECT_TRUE (nonNegative (r)) << r.toString();
                // Button positions count from the bar's own left edge, not the window's, so the
                // right edge is compared with the bar's width.
                EXPECT_LE (r.getRight(), std::max (l.targetBar.getWidth(), 0));
            }
        }
    }
}
} // namespace
