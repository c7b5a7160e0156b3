/*
 * Drives the volunteer screen from LiveModel snapshots: setModel puts scenes, desk state, health
 * and channels into the view, and clicks leave it as requests through callbacks without changing
 * the model. Tests therefore send a new model to see a new state. The desk button adds state of
 * its own, since a first click arms it and a second within three seconds confirms. The static
 * helpers for tile geometry, meter values and changed areas are checked with numbers, then pixels
 * of rendered images confirm that painting uses the same layout.
 */
#include "ui/VolunteerView.h"

#include "halvoui/Skin.h"
#include "tests/common/TestSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "tests/ui/ScreenShots.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <functional>

using cindral::LiveModel;
using cindral::VolunteerView;

namespace
{
// Builds a model with a desk present and all channels silent and unmuted. Scenes are named from 1
// while current is a zero-based index, -1 meaning that none has been recalled. deskThrough keeps
// its default, under which the button offers DESK ONLY.
LiveModel modelWith (int channels, int scenes = 3, int current = 0)
{
    LiveModel m;
    juce::StringArray names;
    for (int s = 0; s < scenes; ++s)
        names.add ("Scene " + juce::String (s + 1));
    m.setScenes (names, current);
    m.deskAvailable = true;
    m.deskName = "WING";
    // The values are matched to the channel's fields by position, so a change in the order of
    // those fields has to be followed here.
    for (int c = 0; c < channels; ++c)
        m.channels.push_back ({ c, "Ch " + juce::String (c + 1), juce::Colour (0xff7fa8e8), false, false, 0.0f, 0.0f, 0 });
    return m;
}

// Records mute and desk requests in the order they arrive. The other callbacks stay unset; the
// test that clicks those buttons installs its own. The view gets a fixed size because the layout
// checks use absolute coordinates.
struct VolunteerViewTest : ::testing::Test
{
    VolunteerViewTest()
    {
        cindral::theme::startUp();
        view.setSize (1000, 760);
        view.onMute = [this] (int channel, bool mute) { mutes.push_back ({ channel, mute }); };
        view.onDesk = [this] (bool through) { desks.push_back (through); };
    }

    struct Mute { int channel; bool mute; };
    VolunteerView view;
    std::vector<Mute> mutes;
    // False asks for desk only, true for the way back through Pondera.
    std::vector<bool> desks;
};
} // namespace

TEST (VolunteerTiles, ColumnsAndWidthsFillTheGridWithTenPixelGaps)
{
    struct Case { int width, columns, tile; };
    // A column needs 168 px and its 10 px gap. The grid counts one extra gap, so columns = (width
    // + 10) / 178, at least one, and the tiles share what the gaps leave. For 1000: 1010 / 178 =
    // 5, then (1010 - 50) / 5 = 192. At width 0 there is still one column, 0 px wide, which keeps
    // later divisions by the column count valid.
    const Case cases[] {
        { 352, 2, 171 },   // (352 + 10) / 178 = 2, (362 - 20) / 2
        { 345, 1, 345 },   // narrower than 346: one column as wide as the grid
        { 346, 2, 168 },
        { 0, 1, 0 },
        { 1000, 5, 192 },
    };
    for (const auto& c : cases)
    {
        const auto t = VolunteerView::tilesFor (c.width);
        EXPECT_EQ (t.columns, c.columns) << c.width;
        EXPECT_EQ (t.width, c.tile) << c.width;
        // Cross-check: the last tile of a row never sticks out of the grid.
        const auto last = VolunteerView::tileBounds (t.columns - 1, c.width);
        EXPECT_LE (last.getRight(), c.width) << c.width;
        EXPECT_GT (last.getRight() + 10 + t.width, c.width) << "room for another column was left at " << c.width;
    }

    // Tiles fill row by row, each row 92 + 10 = 102 px down. With two columns, tile 4 is the first
    // of row 2, so y = 204, and tile 3 is the second of row 1, at x = 171 + 10.
    EXPECT_EQ (VolunteerView::tileBounds (4, 352), juce::Rectangle<int> (0, 204, 171, 92));
    EXPECT_EQ (VolunteerView::tileBounds (3, 352), juce::Rectangle<int> (181, 102, 171, 92));
    // Five tiles in two columns take three rows, 3 x 102 = 306, with the gap under the last row
    // included. An empty grid keeps a height of 1.
    EXPECT_EQ (VolunteerView::gridHeight (5, 352), 306);
    EXPECT_EQ (VolunteerView::gridHeight (0, 352), 1);
}

TEST_F (VolunteerViewTest, GoAndBackFollowTheSceneList)
{
    struct Case { const char* what; int scenes, current; const char* go; bool enabled; const char* scene; };
    // Both buttons are enabled as soon as there are scenes, even before the first recall and at
    // the end of the list. GO names the scene after the current one, so -1 leads to Scene 1, and
    // the status text counts from 1.
    const Case cases[] {
        { "no scenes", 0, -1, "GO   (no scenes yet)", false, "No scenes yet" },
        { "before any recall", 3, -1, "GO   Scene 1", true, "   (0 of 3)" },
        { "in the middle", 3, 1, "GO   Scene 3", true, "Scene 2   (2 of 3)" },
        { "at the last", 3, 2, "GO   (end of the list)", true, "Scene 3   (3 of 3)" },
    };
    for (const auto& c : cases)
    {
        const auto m = modelWith (2, c.scenes, c.current);
        view.setModel (m);
        EXPECT_EQ (view.goButton().getButtonText(), c.go) << c.what;
        EXPECT_EQ (view.goButton().isEnabled(), c.enabled) << c.what;
        EXPECT_EQ (view.backButton().isEnabled(), c.enabled) << c.what;
        EXPECT_EQ (VolunteerView::sceneText (m), c.scene) << c.what;
    }
    // The look-and-feel finds its emphasised button through this component property, so losing it
    // would change the drawing and not the behaviour.
    EXPECT_TRUE ((bool) view.goButton().getProperties()[cindral::CindralLookAndFeel::primaryButton]);
    EXPECT_EQ (view.engineerButton().getTooltip(), "Unlock Pondera with the engineer PIN");
}

TEST_F (VolunteerViewTest, DeskOnlyNeedsASecondClickWithinThreeSeconds)
{
    auto m = modelWith (4);
    view.setModel (m);
    auto& desk = view.deskButton();
    EXPECT_EQ (desk.getButtonText(), "DESK ONLY  (WING)");
    EXPECT_EQ (desk.findColour (juce::TextButton::buttonColourId), halvoui::skin (juce::Colour (0xff3a1d1fu)));

    // onClick is called directly, which runs the handler at once with no window or message loop.
    desk.onClick();
    EXPECT_EQ (desk.getButtonText(), "Click again: DESK ONLY (every channel to its own mic)");
    EXPECT_TRUE (view.armTimerRunning());
    EXPECT_TRUE (desks.empty());

    // A model arriving while armed keeps the confirmation showing.
    view.setModel (m);
    EXPECT_EQ (desk.getButtonText(), "Click again: DESK ONLY (every channel to its own mic)");

    // Stands in for the timer callback, so this test needs no wait; the real timer has a test of
    // its own.
    view.armExpired();  // 3000 ms without a second click
    EXPECT_EQ (desk.getButtonText(), "DESK ONLY  (WING)");
    EXPECT_FALSE (view.armTimerRunning());
    EXPECT_TRUE (desks.empty()) << "nothing is switched when the arm runs out";

    // The earlier arm has run out, so it takes two fresh clicks again: the first arms, the second
    // sends the request and stops the timer.
    desk.onClick();
    desk.onClick();
    EXPECT_EQ (desks, std::vector<bool> { false });
    EXPECT_FALSE (view.isArmed());
    EXPECT_FALSE (view.armTimerRunning());

    // The request alone does not change the button's direction. It turns round once a model
    // arrives with deskThrough off, and the way back needs two clicks as well.
    m.deskThrough = false;
    view.setModel (m);
    EXPECT_EQ (desk.getButtonText(), "Back through Pondera  (WING)");
    EXPECT_EQ (desk.findColour (juce::TextButton::textColourOffId), halvoui::skin (juce::Colour (0xffd6f5e0u)));
    desk.onClick();
    EXPECT_EQ (desk.getButtonText(), "Click again: back through Pondera");
    desk.onClick();
    EXPECT_EQ (desks, (std::vector<bool> { false, true }));
}

TEST_F (VolunteerViewTest, ArmRunsOutOnTheRealTimer)
{
    view.setModel (modelWith (1));
    view.deskButton().onClick();
    ASSERT_TRUE (view.isArmed());
    // The first wait is expected to time out, hence EXPECT_FALSE. Together the two waits accept an
    // expiry between about 2500 and 4500 ms, which leaves room for a late timer on a busy machine.
    // Pumping is needed because JUCE timers fire on the message thread.
    EXPECT_FALSE (testing_support::pumpMessagesUntil ([this] { return ! view.isArmed(); }, 2500)) << "still armed before 3000 ms";
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([this] { return ! view.isArmed(); }, 2000));
    EXPECT_EQ (view.deskButton().getButtonText(), "DESK ONLY  (WING)");
}

TEST_F (VolunteerViewTest, LayoutStacksRowsAndHidesTheDeskRow)
{
    view.setModel (modelWith (5));
    // The content is 1000 - 2 x 24 = 952 px wide. The button's right edge meets the content's: 846
    // + 130 = 976.
    EXPECT_EQ (view.engineerButton().getBounds(), juce::Rectangle<int> (1000 - 48 - 106, 20, 130, 36));
    EXPECT_EQ (view.engineerButton().getRight(), 1000 - 24);
    EXPECT_EQ (view.backButton().getBounds(), juce::Rectangle<int> (24, 112, 238, 78));
    // GO takes what Back and a 10 px gap leave of the row: 952 - 238 - 10 = 704.
    EXPECT_EQ (view.goButton().getBounds(), juce::Rectangle<int> (24 + 238 + 10, 112, 952 - 248, 78));
    EXPECT_EQ (view.deskButton().getBounds(), juce::Rectangle<int> (24, 200, 952, 58));
    const auto withDesk = view.tileViewport().getBounds();
    EXPECT_EQ (withDesk, juce::Rectangle<int> (24, 296, 952, 760 - 16 - 296));
    // The scroll bar's width is kept free even for five tiles, whose grid is far shorter than the
    // 448 px viewport. The columns then stay put when more channels bring the bar in.
    EXPECT_EQ (view.tileGrid().getWidth(), 952 - view.tileViewport().getScrollBarThickness());

    auto m = modelWith (5);
    m.deskAvailable = false;
    view.setModel (m);
    EXPECT_FALSE (view.deskButton().isVisible());
    // Hiding the row frees the button's 58 px and 16 px of spacing, so the tiles move up from 296
    // to 222.
    EXPECT_EQ (view.tileViewport().getY(), withDesk.getY() - 74);

    view.setSize (100, 40);  // rows take only what is left
    // The side margins leave 100 - 2 x 24 = 52 px. The height is used up before the tiles, and the
    // viewport has to end at 0 instead of a negative height.
    EXPECT_EQ (view.backButton().getWidth(), 52) << "never wider than the content";
    EXPECT_EQ (view.tileViewport().getHeight(), 0);
}

TEST_F (VolunteerViewTest, LaysOutAgainOnlyWhenTheChannelCountChanges)
{
    view.setModel (modelWith (5));
    // Taken after the first model, because sizing the view and the change from no channels to five
    // may lay out too. Just the difference matters.
    const int before = view.layoutCount();

    auto m = modelWith (5);
    m.channels[2].mute = true;
    m.channels[3].level = 0.7f;
    m.healthText = "CPU high";
    view.setModel (m);
    EXPECT_EQ (view.layoutCount(), before);

    view.setModel (modelWith (9));
    EXPECT_EQ (view.layoutCount(), before + 1);
    EXPECT_EQ (view.tileGrid().getHeight(),
               VolunteerView::gridHeight (9, view.tileGrid().getWidth()));
}

TEST_F (VolunteerViewTest, ClickingATileAsksForTheOppositeMuteAndGapsDoNothing)
{
    auto m = modelWith (5);
    // Place 1 in the list now carries number 7, so a view that reported the place instead of the
    // channel would fail below.
    m.channels[1].i = 7;  // tiles carry their channel number, not their place
    m.channels[1].mute = true;
    view.setModel (m);
    auto& grid = view.tileGrid();
    // Sets the grid's width by hand to get the known geometry: two columns of 171 px at x 0 and
    // 181, in rows 102 px apart.
    grid.setSize (352, VolunteerView::gridHeight (5, 352));

    using mixer_test::mouseAt;
    // No mouseDown is sent: the release alone has to choose the tile, from the point where it
    // happens.
    const auto up = [&grid] (float x, float y, juce::ModifierKeys mods = mixer_test::leftButton) {
        grid.mouseUp (mouseAt (grid, { x, y }, mods, { 5.0f, 5.0f }));
    };

    up (10, 10);                                   // tile 0
    up (181, 0, mixer_test::rightButton);          // tile 1's top-left corner, any button
    up (176, 50);                                  // the gap between columns
    up (50, 92);                                   // the 10 px under a tile
    up (351, 295);                                 // the empty place after the last tile
    up (10, 250);                                  // tile 4

    // Three of the six clicks hit a tile. Each asks for the opposite of the model's mute, so muted
    // channel 7 gets false and the others true.
    ASSERT_EQ (mutes.size(), 3u);
    EXPECT_EQ (mutes[0].channel, 0);
    EXPECT_TRUE (mutes[0].mute);
    EXPECT_EQ (mutes[1].channel, 7);
    EXPECT_FALSE (mutes[1].mute);
    EXPECT_EQ (mutes[2].channel, 4);
}

TEST (VolunteerMeter, LevelsMapToDbFillAndColour)
{
    cindral::theme::startUp();
    namespace colour = cindral::theme::colour;
    struct Case { float level; float db; float fill; juce::Colour colour; };
    // Zero and negative levels read as -90 dB, while a tiny positive level runs into a different
    // floor, -100 dB. The fill spreads -60 to 0 dB over 0 to 1 and is clamped at both ends: -20 dB
    // gives 40 / 60, and 4.0, about +12 dB, stays at 1.
    const Case cases[] {
        { 0.0f, -90.0f, 0.0f, colour::green },
        { -1.0f, -90.0f, 0.0f, colour::green },
        { 1.0e-9f, -100.0f, 0.0f, colour::green },
        { 0.1f, -20.0f, 40.0f / 60.0f, colour::green },
        { 0.3f, 20.0f * std::log10 (0.3f), (20.0f * std::log10 (0.3f) + 60.0f) / 60.0f, colour::amber },
        { 1.0f, 0.0f, 1.0f, colour::red },
        { 4.0f, 20.0f * std::log10 (4.0f), 1.0f, colour::red },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (VolunteerView::meterDb (c.level), c.db, 1e-4) << c.level;
        EXPECT_NEAR (VolunteerView::meterFill (c.level), c.fill, 1e-5) << c.level;
        EXPECT_EQ (VolunteerView::meterColour (c.level, false), c.colour.withAlpha ((juce::uint8) 0xff)) << c.level;
        // The second argument fades the meter to 30 % opacity: 0.3 x 255 = 76.5, cut to 76 (0x4c).
        // The colour itself still follows the level.
        EXPECT_EQ (VolunteerView::meterColour (c.level, true).getAlpha(), 0x4c) << c.level;
    }
}

TEST (VolunteerRepaint, OnlyTilesDrawnDifferentlyArePaintedAgain)
{
    constexpr int width = 352;   // two columns of 171 px: meters 147 px wide
    const auto base = [] {
        auto m = modelWith (4);
        // A fill of 40 / 60 over 147 px is 98 px. Starting from a partly filled meter lets the
        // cases move it by less than a pixel and by several.
        m.channels[1].level = 0.1f;   // -20 dB: 98 of 147 px
        return m;
    }();
    using Change = std::function<void (LiveModel&)>;
    struct Case { const char* what; Change change; std::vector<juce::Rectangle<int>> expected; };
    // width needs no capture because it is a constexpr constant used here by value.
    const auto tile = [] (int k) { return VolunteerView::tileBounds (k, width); };
    const auto meter = [] (int k) { return VolunteerView::meterBounds (k, width); };
    // The model holds values that are not drawn, so what counts is the visible result. 0.1002 is
    // about -19.98 dB, still 98 px, and asks for nothing. A changed meter costs its strip, a
    // changed mute, name or colour the whole tile, and another channel count the whole grid,
    // because the tiles may move.
    const Case cases[] {
        { "nothing moved", [] (LiveModel&) {}, {} },
        { "a level inside one pixel", [] (LiveModel& m) { m.channels[1].level = 0.1002f; }, {} },
        { "a fader, stereo and plug-ins are not drawn", [] (LiveModel& m) {
              m.channels[2].fader = -10.0f; m.channels[2].stereo = true; m.channels[2].plugins = 3; }, {} },
        { "a level a few pixels on", [] (LiveModel& m) { m.channels[1].level = 0.2f; }, { meter (1) } },
        { "silence to signal", [] (LiveModel& m) { m.channels[3].level = 0.05f; }, { meter (3) } },
        { "mute", [] (LiveModel& m) { m.channels[2].mute = true; }, { tile (2) } },
        { "name", [] (LiveModel& m) { m.channels[0].name = "Pastor"; }, { tile (0) } },
        { "colour", [] (LiveModel& m) { m.channels[3].colour = juce::Colours::red; }, { tile (3) } },
        { "a mute and another meter", [] (LiveModel& m) { m.channels[0].mute = true; m.channels[1].level = 0.0f; },
          { tile (0), meter (1) } },
        { "one channel more", [] (LiveModel& m) { m.channels.push_back ({ 4, "Ch 5", {}, false, false, 0.0f, 0.0f, 0 }); },
          { { 0, 0, width, VolunteerView::gridHeight (5, width) } } },
    };
    for (const auto& c : cases)
    {
        auto after = base;
        c.change (after);
        const auto areas = VolunteerView::changedAreas (base, after, width);
        std::vector<juce::Rectangle<int>> got (areas.begin(), areas.end());
        // The comparison includes the order, so the areas have to come out by channel, as tile 0
        // before meter 1.
        EXPECT_EQ (got, c.expected) << c.what;
    }

    // The meter strip is where the tile paints its meter: 147 px, 6 tall.
    EXPECT_EQ (meter (1), juce::Rectangle<int> (181 + 12, 76, 147, 6));
    EXPECT_EQ (VolunteerView::meterPixels (0.1f, 147), 98);
    EXPECT_EQ (VolunteerView::meterPixels (1.0f, 147), 147);
    EXPECT_EQ (VolunteerView::meterPixels (0.0f, 147), 0);
}

TEST_F (VolunteerViewTest, TilesPaintTheirMeterAndMuteOutline)
{
    auto m = modelWith (2);
    m.channels[0].level = 1.0f;
    m.channels[1].mute = true;
    view.setModel (m);
    auto& grid = view.tileGrid();
    grid.setSize (352, VolunteerView::gridHeight (2, 352));

    const auto image = screen_test::renderOf (grid, cindral::theme::colour::panel);
    namespace colour = cindral::theme::colour;

    // Meter: inner x 12..159, y 14 + 62 .. 82; full scale fills it red to the end.
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) < 6 && std::abs (a.getGreen() - b.getGreen()) < 6
            && std::abs (a.getBlue() - b.getBlue()) < 6;
    };
    EXPECT_TRUE (near (image.getPixelAt (20, 79), colour::red)) << image.getPixelAt (20, 79).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (155, 79), colour::red));
    // Level 0: only the meter's dark background.
    const auto well = halvoui::skin (juce::Colour (0xff0c0d10u));
    // Tile 1 starts at 181, so x = 261 is well inside its meter, which runs from 193 to 340.
    EXPECT_TRUE (near (image.getPixelAt (181 + 80, 79), well)) << image.getPixelAt (261, 79).toDisplayString (true);
    // The muted tile's badge is red at the right of its number row.
    EXPECT_TRUE (near (image.getPixelAt (181 + 171 - 12 - 3, 14 + 8), colour::red));
    // The colour bar runs across the top inside the rounded corners.
    EXPECT_TRUE (near (image.getPixelAt (20, 2), juce::Colour (0xff7fa8e8)));
    EXPECT_TRUE (near (image.getPixelAt (171 - 20, 2), juce::Colour (0xff7fa8e8)));
    EXPECT_TRUE (near (image.getPixelAt (1, 1), colour::panel)) << "outside the corner";
    EXPECT_FALSE (near (image.getPixelAt (20, 7), juce::Colour (0xff7fa8e8))) << "5 px tall";
    // The gap between the tiles stays the panel.
    EXPECT_TRUE (near (image.getPixelAt (176, 50), colour::panel));

    screen_test::saveScreen (image, "volunteer-tiles");
}

TEST_F (VolunteerViewTest, WholeViewRendersItsRowsInTheProductLook)
{
    cindral::CindralLookAndFeel look;
    // The view belongs to the fixture and outlives the local look, so the pointer has to be reset
    // before the test ends. That is why a fatal ASSERT has no place between here and the reset.
    view.setLookAndFeel (&look);
    auto m = modelWith (12, 4, 1);
    m.healthLevel = "warn";
    m.healthText = "1 plugin was switched off after a problem";
    m.channels[3].mute = true;
    m.channels[5].level = 0.5f;
    view.setModel (m);

    const auto image = screen_test::renderOf (view);
    namespace colour = cindral::theme::colour;
    // The health dot sits centred in the first 14 px of the status row's right half.
    const int dotX = 24 + 952 / 2 + 7, dotY = 70 + 17;
    EXPECT_EQ (image.getPixelAt (dotX, dotY), colour::amber.withAlpha ((juce::uint8) 0xff));
    EXPECT_EQ (image.getPixelAt (4, 4), colour::panel.withAlpha ((juce::uint8) 0xff));

    screen_test::saveScreen (image, "volunteer-view");
    view.setLookAndFeel (nullptr);
}

TEST_F (VolunteerViewTest, OnScreenTheButtonsReachTheirCallbacks)
{
    int gos = 0, backs = 0, unlocks = 0;
    view.onGo = [&gos] { ++gos; };
    view.onBack = [&backs] { ++backs; };
    view.onUnlock = [&unlocks] { ++unlocks; };
    view.setModel (modelWith (8));
    view.addToDesktop (0);
    view.setVisible (true);

    // triggerClick posts the click instead of running it. The marker is posted after it, so once
    // the marker has run the click has been handled. The result says whether the queue got that
    // far, not whether the button did anything.
    const auto click = [] (juce::Button& b) {
        bool done = false;
        b.triggerClick();
        juce::MessageManager::callAsync ([&done] { done = true; });
        return testing_support::pumpMessagesUntil ([&done] { return done; }, 2000);
    };
    ASSERT_TRUE (click (view.goButton()));
    ASSERT_TRUE (click (view.backButton()));
    ASSERT_TRUE (click (view.engineerButton()));
    ASSERT_TRUE (click (view.deskButton()));
    // The second click has to follow within the three-second arm time, otherwise it would arm the
    // button again and desks would stay empty.
    ASSERT_TRUE (click (view.deskButton()));
    EXPECT_EQ (gos, 1);
    EXPECT_EQ (backs, 1);
    EXPECT_EQ (unlocks, 1);
    EXPECT_EQ (desks, std::vector<bool> { false });

    // Without scenes GO and Back are disabled and clicks go nowhere.
    view.setModel (modelWith (8, 0, -1));
    // The marker still arrives when the button is disabled, so the click helper succeeds and the
    // unchanged count is the real check.
    ASSERT_TRUE (click (view.goButton()));
    EXPECT_EQ (gos, 1);
    view.removeFromDesktop();
}
