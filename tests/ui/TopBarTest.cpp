/*
 * Drives the top bar without a window: the tests set its bounds, status and recording state, then
 * read its rectangles, buttons and snapshot pixels. Setting the bounds lays out the buttons and
 * the status and scene areas, but the cells inside the status panel get their rectangles when the
 * bar is painted. Tests that click or measure cells therefore render first. The static helpers for
 * button widths, shrinking and cell texts are checked directly with tables of values.
 */
#include "ui/TopBar.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "halvoui/SymbolText.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using cindral::TopBar;
using namespace mixer_test;
namespace colour = cindral::theme::colour;

// Members are built in the order they are declared and destroyed in reverse, so the theme is
// started before the bar exists and the bar is gone before the look it points to. Keep that order
// when adding members.
class TopBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        bar.setLookAndFeel (&look);
    }
    // The bar does not own the look, so it lets go of it before the fixture's members are
    // destroyed.
    void TearDown() override { bar.setLookAndFeel (nullptr); }

    // Sets the size, which runs the layout, then paints, which fills the cell rectangles. At scale
    // 1.0 a pixel of the image has the same coordinates as a point in the bar.
    juce::Image render (int width, int height = 72)
    {
        bar.setBounds (0, 0, width, height);
        return bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    }

    // Compares red, green and blue each on its own and ignores alpha. The channels are unsigned
    // bytes but are promoted to int before the subtraction, so a negative difference is handled by
    // std::abs.
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // The theme's colours exist before the bar takes its REC colours from them.
    struct ThemeFirst
    {
        ThemeFirst() { cindral::theme::startUp(); }
    } themeFirst;
    cindral::CindralLookAndFeel look;
    TopBar bar;
};

TEST_F (TopBarFixture, ButtonsTextsAndClicks)
{
    const char* names[] { "Session", "Setup", "Tools", "Help" };
    std::vector<std::pair<int, juce::Component*>> menus;
    int finds = 0, records = 0;
    // Keeps the index and the address of the button passed along, so the test can tell that each
    // click reports its own button and not just the right number.
    bar.onMenu = [&] (int i, juce::Component& b) { menus.emplace_back (i, &b); };
    bar.onFind = [&] { ++finds; };
    bar.onRecord = [&] { ++records; };

    for (int i = 0; i < 4; ++i)
    {
        auto& b = bar.menuButtons[(size_t) i];
        EXPECT_EQ (TopBar::menuName (i), names[i]);
        EXPECT_EQ (b.getButtonText(), juce::String (names[i]) + juce::String::fromUTF8 (" \xe2\x96\xbe"));
        EXPECT_EQ (b.getProperties()["helpTitle"].toString(), names[i]);
        EXPECT_TRUE (b.getTooltip().isNotEmpty());
        EXPECT_TRUE (b.isVisible());
        EXPECT_EQ (b.getParentComponent(), &bar);
        // Calls the handler directly, so the callback has run by the next line and no message loop
        // is needed.
        b.onClick();
    }
    // The indexes just outside 0 to 3 on either side must be caught before the names are looked
    // up.
    EXPECT_EQ (TopBar::menuName (4), "");
    EXPECT_EQ (TopBar::menuName (-1), "");
    // An ASSERT, because the loop below indexes menus and would read past its end if a click had
    // gone missing.
    ASSERT_EQ (menus.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (menus[(size_t) i], std::make_pair (i, (juce::Component*) &bar.menuButtons[(size_t) i]));

    EXPECT_EQ (bar.menuButtons[2].getTooltip(), "User Keys, vocal focus, crowd mics, the phone remote and volunteer mode");
    EXPECT_EQ (bar.findButton.getButtonText(), "Find  Ctrl+K");
    EXPECT_EQ (bar.findButton.getProperties()["helpTitle"].toString(), "Find a command");
    EXPECT_EQ (bar.recButton.getButtonText(), "REC");
    EXPECT_EQ (bar.recButton.getProperties()["helpTitle"].toString(), "Record");
    bar.findButton.onClick();
    bar.recButton.onClick();
    EXPECT_EQ (finds, 1);
    EXPECT_EQ (records, 1);

    // With nothing installed a click does nothing (and does not crash).
    TopBar bare;
    // Calling an empty std::function throws, so the bar's own handlers have to test onMenu, onFind
    // and onRecord before they pass a click on.
    bare.menuButtons[0].onClick();
    bare.findButton.onClick();
    bare.recButton.onClick();
}

TEST_F (TopBarFixture, CompactBelow1500)
{
    struct Case { int width; bool compact; int margin, brand; };
    // The switch falls exactly between these two widths. At 1499 the scene area starts at 14 + 44
    // + 8 = 66, at 1500 at 24 + 200 + 8 = 232.
    for (const auto& c : { Case { 1499, true, 14, 44 }, Case { 1500, false, 24, 200 } })
    {
        bar.setBounds (0, 0, c.width, 72);
        EXPECT_EQ (bar.compact, c.compact) << c.width;
        EXPECT_EQ (bar.brandArea, juce::Rectangle<int> (c.margin, 0, c.brand, 72)) << c.width;
        EXPECT_EQ (bar.findButton.getRight(), c.width - c.margin) << c.width;
        EXPECT_EQ (bar.sceneArea.getX(), c.margin + c.brand + 8) << c.width;
    }
}

TEST_F (TopBarFixture, ShrinkingTakesThewidestFirstAndStopsAt52)
{
    // The budget covers the six widths plus a fixed 30 px, so six buttons of 96 need 576 + 30 =
    // 606.
    auto total = [] (const std::array<int, 6>& w) { return std::accumulate (w.begin(), w.end(), 0) + 30; };
    const std::array<int, 6> wide { 96, 96, 96, 96, 96, 96 };

    // Within the budget nothing moves.
    EXPECT_EQ (TopBar::shrinkButtons (wide, total (wide)), wide);
    EXPECT_EQ (TopBar::shrinkButtons (wide, 2000), wide);

    struct Case { std::array<int, 6> in; int budget; };
    // Worked through: 500 for the wide set leaves 470 px, which gives 78, 78, 78, 78, 79, 79. With
    // 400 the mixed set keeps its 60 and 52, and the other four level at 64, 64, 65, 65. The row
    // with a single 100 can give up 48 px of the 60 asked for and ends above its budget.
    const Case cases[] {
        { wide, total (wide) - 1 },
        { wide, 500 },
        { { 60, 96, 52, 80, 96, 70 }, 400 },
        { { 52, 52, 52, 52, 52, 100 }, 330 },
        { wide, 330 },  // asks for 50 px buttons: they stop at 52
        { wide, 0 },
    };
    for (const auto& c : cases)
    {
        const auto out = TopBar::shrinkButtons (c.in, c.budget);
        // The least the row can take is 6 * 52 + 30 = 342. Budgets of 330 and 0 must both end
        // there, while 500 and 400 must be met to the pixel.
        const int floorTotal = total ({ 52, 52, 52, 52, 52, 52 });
        // A shrunkMax still at 0 means that no button shrank, and the levelling checks are then
        // skipped. 1000 is wider than any button in the cases.
        int shrunkMax = 0, shrunkMin = 1000;
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_LE (out[i], c.in[i]);
            // A button that came in under 52 would be its own floor: shrinking must not widen it.
            EXPECT_GE (out[i], juce::jmin (52, c.in[i]));
            if (out[i] < c.in[i])
            {
                shrunkMax = juce::jmax (shrunkMax, out[i]);
                shrunkMin = juce::jmin (shrunkMin, out[i]);
            }
        }
        // They meet the budget exactly, unless every button is already at 52.
        EXPECT_EQ (total (out), juce::jmax (c.budget, juce::jmin (total (c.in), floorTotal))) << c.budget;
        // Shrinking from the widest levels them: the shrunk ones differ by at most a pixel,
        // the earlier of two equals going first.
        if (shrunkMax > 0)
        {
            EXPECT_LE (shrunkMax - shrunkMin, 1);
            // Only buttons that started equal are compared, since the order of unequal ones
            // follows from their widths.
            for (size_t i = 0; i < 6; ++i)
                for (size_t j = i + 1; j < 6; ++j)
                    if (c.in[i] == c.in[j])
                    {
                        EXPECT_LE (out[i], out[j]);
                    }
        }
    }

    // One pixel at a time from the first of the widest.
    EXPECT_EQ (TopBar::shrinkButtons (wide, total (wide) - 1), (std::array<int, 6> { 95, 96, 96, 96, 96, 96 }));
    // Seven pixels go once round all six buttons, which brings them to 95, and the seventh comes
    // off the first again.
    EXPECT_EQ (TopBar::shrinkButtons (wide, total (wide) - 7), (std::array<int, 6> { 94, 95, 95, 95, 95, 95 }));
}

TEST_F (TopBarFixture, ButtonWidthsFromTheirTexts)
{
    struct Case { float text; int width; };
    // The width is the text plus 24 px, held between 52 and 96. A text of 28 just reaches the
    // lower limit, 40 gives 64, and 72 reaches the upper one, so 140 gets no more.
    for (const auto& c : { Case { 10.0f, 52 }, Case { 27.9f, 52 }, Case { 28.0f, 52 }, Case { 40.0f, 64 },
                           Case { 72.0f, 96 }, Case { 140.0f, 96 } })
        EXPECT_EQ (TopBar::buttonWidthFor (c.text), c.width) << c.text;
}

TEST_F (TopBarFixture, LayoutFromTheRightEdge)
{
    for (int width : { 900, 1200, 1499, 1500, 1920, 2560, 3840 })
    {
        bar.setBounds (0, 0, width, 72);
        const int m = width < 1500 ? 14 : 24;
        // Left to right as they stand in the bar, so each neighbour's gap can be measured from the
        // right edge of the one before.
        const juce::Component* order[] { &bar.recButton, &bar.menuButtons[0], &bar.menuButtons[1],
                                         &bar.menuButtons[2], &bar.menuButtons[3], &bar.findButton };
        EXPECT_EQ (bar.findButton.getRight(), width - m);
        for (size_t i = 1; i < std::size (order); ++i)
        {
            const int gap = order[i]->getX() - order[i - 1]->getRight();
            // The first gap is 21 px because it also holds the divider's 9 px slot with the usual
            // 6 px on both sides. The rest are 6.
            EXPECT_EQ (gap, i == 1 ? 6 + 9 + 6 : 6) << width << " " << i;
        }
        for (auto* b : order)
        {
            // 14 above, 44 of button and 14 below add up to the bar's 72.
            EXPECT_EQ (b->getY(), 14);
            EXPECT_EQ (b->getHeight(), 44);
            EXPECT_GE (b->getWidth(), 52);
        }
        // The divider stands in its 9 px slot between REC and Session.
        EXPECT_EQ (bar.divider.getWidth(), 1);
        EXPECT_EQ (bar.divider.getHeight(), 28);
        // A 1 px line in a 9 px slot has 4 px on each side, so it sits 6 + 4 = 10 px after REC.
        EXPECT_EQ (bar.divider.getX(), bar.recButton.getRight() + 6 + 4);
        EXPECT_EQ (bar.divider.getCentreY(), bar.recButton.getBounds().getCentreY());

        // The areas hang on the buttons: status ends 12 px before REC, and scene ends 18 px before
        // status. A wider button row therefore pushes both to the left.
        EXPECT_EQ (bar.statusArea.getRight() + 12, bar.recButton.getX()) << width;
        EXPECT_EQ (bar.statusArea.getY(), 14);
        EXPECT_EQ (bar.sceneArea.getRight() + 18, bar.statusArea.getX()) << width;
        EXPECT_GT (bar.sceneArea.getWidth(), 0);
    }

    // A status panel of 300 until the free width passes 629, then it grows
    // with the bar, up to 700.
    bar.setBounds (0, 0, 1200, 72);
    EXPECT_EQ (bar.statusArea.getWidth(), 300);
    bar.setBounds (0, 0, 3840, 72);
    EXPECT_EQ (bar.statusArea.getWidth(), 700);
    bar.setBounds (0, 0, 1700, 72);
    EXPECT_GT (bar.statusArea.getWidth(), 300);
    EXPECT_LT (bar.statusArea.getWidth(), 700);
}

TEST_F (TopBarFixture, NarrowBarsCutWidthsToWhatIsLeft)
{
    // Widths too small for the whole row, down to nothing. What does not fit has to be cut to zero
    // width and must not turn negative or slide out past the left margin.
    for (int width : { 0, 30, 200, 400 })
    {
        bar.setBounds (0, 0, width, 72);
        for (auto* b : { (juce::Component*) &bar.recButton, (juce::Component*) &bar.findButton })
        {
            // At width 0 the margin itself does not fit, so the limit is 0 there and 14 at the
            // other widths.
            EXPECT_GE (b->getX(), juce::jmin (width, 14)) << width;
            EXPECT_GE (b->getWidth(), 0);
        }
        EXPECT_GE (bar.statusArea.getWidth(), 0);
        EXPECT_GE (bar.sceneArea.getWidth(), 0);
    }
}

TEST_F (TopBarFixture, StatusCellTexts)
{
    TopBar::Status s;
    s.session = "Sunday";
    s.routing = "1:1 inserts";
    s.oneToOne = true;
    s.uptime = "01:02:03";

    struct Case { double cpu, latency; bool safe; int bypassed; const char* cpuText; int cpuTone;
                  const char* latencyText; int latencyTone; const char* safeText; int safeTone; };
    // Each row sits on a limit. CPU turns to tone 2 above 0.80, so 0.80 itself is still plain,
    // while latency turns at 10.0 itself. Safe mode outranks the bypass count: the second row has
    // two bypassed and still reads "Recovering".
    const Case cases[] {
        { 0.80, 9.99, false, 0, "80%", 0, "10.0 ms", 0, "Armed", 1 },
        { 0.81, 10.0, true, 2, "81%", 2, "10.0 ms", 2, "Recovering", 2 },
        { 0.0, 2.666, false, 2, "0%", 0, "2.7 ms", 0, "2 bypassed", 2 },
        { 1.0, 0.0, true, 0, "100%", 2, "0.0 ms", 0, "Recovering", 2 },
    };
    for (const auto& c : cases)
    {
        s.cpu = c.cpu;
        s.latencyMs = c.latency;
        s.safeMode = c.safe;
        s.bypassed = c.bypassed;
        const auto cells = TopBar::cellsFor (s);
        // Joining the labels checks all six and their order in one comparison.
        EXPECT_EQ (cells[0].label + cells[1].label + cells[2].label + cells[3].label + cells[4].label + cells[5].label,
                   "SESSIONROUTINGELAPSEDCPULATENCYSAFE MODE");
        EXPECT_EQ (cells[0].value, "Sunday");
        EXPECT_EQ (cells[1].tone, 1);
        EXPECT_EQ (cells[2].value, "01:02:03");
        EXPECT_EQ (cells[3].value, c.cpuText);
        EXPECT_EQ (cells[3].tone, c.cpuTone) << c.cpu;
        EXPECT_EQ (cells[4].value, c.latencyText);
        EXPECT_EQ (cells[4].tone, c.latencyTone) << c.latency;
        EXPECT_EQ (cells[5].value, c.safeText);
        EXPECT_EQ (cells[5].tone, c.safeTone);
    }
    // 9.99 ms reads as "10.0 ms" yet stays in text: the threshold is on the value.
    s.oneToOne = false;
    EXPECT_EQ (TopBar::cellsFor (s)[1].tone, 0);
}

TEST_F (TopBarFixture, RecordingStates)
{
    EXPECT_FALSE (bar.recording);
    EXPECT_EQ (bar.recButton.findColour (juce::TextButton::buttonColourId), colour::raised);
    EXPECT_EQ (bar.recButton.findColour (juce::TextButton::textColourOffId), colour::red);
    EXPECT_TRUE (bar.recButton.getTooltip().startsWith ("Record the service"));

    // Changes are counted from here, so it does not matter how many the constructor made.
    const int before = bar.recLookChanges;
    bar.setRecording (true, "12:34", false);
    EXPECT_EQ (bar.recLookChanges, before + 1);
    EXPECT_EQ (bar.recButton.getButtonText(), "12:34");
    EXPECT_EQ (bar.recButton.findColour (juce::TextButton::buttonColourId), colour::red);
    EXPECT_EQ (bar.recButton.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (bar.recButton.getTooltip(), "Recording: click to save, save as, or stop.");

    // The same state again must not count as a new look, while a new time on the next call must.
    bar.setRecording (true, "12:34", false);
    EXPECT_EQ (bar.recLookChanges, before + 1);
    bar.setRecording (true, "12:35", false);
    EXPECT_EQ (bar.recLookChanges, before + 2);

    // The time is dropped when not recording, and the button goes back to REC. The stereo flag
    // shows in the tooltip instead.
    bar.setRecording (false, "ignored", true);
    EXPECT_EQ (bar.recButton.getButtonText(), "REC");
    EXPECT_TRUE (bar.makingStereo);
    EXPECT_EQ (bar.recButton.getTooltip(), "Making the stereo files of the last recording...");
    // The text differs from the last call but the idle button does not show it, so the count
    // stays. The bar has to compare what is shown, not the raw argument.
    bar.setRecording (false, {}, true);
    EXPECT_EQ (bar.recLookChanges, before + 3);
}

TEST_F (TopBarFixture, StatusPanelDrawnFrom120Pixels)
{
    // The panel is whole or gone: at no width is it narrower than 120 px.
    int last0 = 0, first = 0;
    // Stops at the first width with a panel. last0 is then the width one pixel below, and the bar
    // is left laid out at first, which is used further down.
    for (int w = 200; w < 1400 && first == 0; ++w)
    {
        bar.setBounds (0, 0, w, 72);
        const int width = bar.statusArea.getWidth();
        EXPECT_TRUE (width == 0 || width >= 120) << w << ": " << width;
        if (width == 0)
            last0 = w;
        else
            first = w;
    }
    // Fails if the panel was already there at 200, because the search would then not have crossed
    // the limit.
    ASSERT_GT (last0, 0);
    ASSERT_GT (first, 0);

    const auto panelFill = halvoui::skin (juce::Colour (0xff0b0b0a));
    for (int w : { last0, first })
    {
        TopBar fresh;
        fresh.setBounds (0, 0, w, 72);
        const auto image = fresh.createComponentSnapshot (fresh.getLocalBounds());
        // At last0 the fresh bar has no panel to aim at, so the place is taken from the fixture's
        // bar, which is one pixel wider and does have one.
        const auto area = fresh.statusArea.isEmpty() ? bar.statusArea : fresh.statusArea;
        // Just inside the left end, between the label rows: panel or gradient.
        const auto px = image.getPixelAt (area.getX() + 6, area.getCentreY());
        // Must match at first and must not at last0. The tolerance is 2 here, not the default 6,
        // so that a slightly different dark pixel does not pass for the panel.
        EXPECT_EQ (near (px, panelFill, 2), w == first) << w << " " << px.toDisplayString (true);
        // Cells are set by painting the panel, so an empty safeCell shows that it was skipped.
        EXPECT_EQ (fresh.safeCell.isEmpty(), w == last0);
    }

    // A panel given 119 px by hand is still not drawn.
    TopBar narrow;
    narrow.setBounds (0, 0, 1440, 72);
    // Changed after the layout and with no new one before the snapshot, so it is the painting code
    // that has to refuse a panel one pixel short of 120.
    narrow.statusArea.setWidth (119);
    const auto image = narrow.createComponentSnapshot (narrow.getLocalBounds());
    EXPECT_FALSE (near (image.getPixelAt (narrow.statusArea.getX() + 6, narrow.statusArea.getCentreY()), panelFill, 2));
}

TEST_F (TopBarFixture, AtEveryWindowWidthTextsStayWholeAndTheSceneBarKeepsItsRoom)
{
    // Values on the long side, such as "100%" and "12 bypassed", so that cells which fit here have
    // room for shorter ones.
    bar.status.session = "Sunday service";
    bar.status.routing = juce::String::fromUTF8 ("1 to 1 \xc2\xb7 desk mixes");
    bar.status.uptime = "00:42:10";
    bar.status.cpu = 1.0;
    bar.status.latencyMs = 42.7;
    bar.status.bypassed = 12;

    auto fits = [] (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area)
    { return halvoui::textWidth (font, text) <= (float) area.getWidth(); };

    struct Case { int width; bool everyCell; };
    // 1500 loses a cell that 1499 still shows: leaving the compact layout takes 156 px more for
    // the brand and 20 px more for the two margins.
    for (const auto c : { Case { 1000, false }, Case { 1100, false }, Case { 1200, false }, Case { 1440, true },
                          Case { 1499, true }, Case { 1500, false }, Case { 1920, true }, Case { 2560, true } })
    {
        // Painting is needed, not just the layout, because cellAreas is read below.
        render (c.width);
        SCOPED_TRACE (c.width);

        // The buttons show their texts whole and meet nothing.
        std::vector<juce::Rectangle<int>> taken { bar.brandArea, bar.sceneArea, bar.statusArea };
        for (auto* b : std::initializer_list<juce::TextButton*> { &bar.recButton, &bar.menuButtons[0], &bar.menuButtons[1],
                                                                 &bar.menuButtons[2], &bar.menuButtons[3], &bar.findButton })
        {
            const auto font = look.getTextButtonFont (*b, b->getHeight());
            // REC is measured with a running time, though it reads "REC" now, so that starting a
            // recording does not cut its text.
            const auto text = b == &bar.recButton ? juce::String ("  00:00:00") : b->getButtonText();
            EXPECT_TRUE (fits (text, font, b->getBounds().reduced (cindral::CindralLookAndFeel::buttonTextInset, 0)))
                << text << " in " << b->getBounds().toString();
            taken.push_back (b->getBounds());
        }
        // Each pair is compared once, across the three areas and the six buttons.
        for (size_t i = 0; i < taken.size(); ++i)
            for (size_t j = i + 1; j < taken.size(); ++j)
                EXPECT_FALSE (taken[i].intersects (taken[j])) << taken[i].toString() << " and " << taken[j].toString();

        // The scene bar keeps the room it needs to show.
        EXPECT_GE (bar.sceneArea.getWidth(), TopBar::sceneBarMinimum);

        // Each cell shows its label and value whole, or is not there at all.
        const auto cells = TopBar::cellsFor (bar.status);
        int shown = 0;
        for (size_t i = 0; i < 6; ++i)
        {
            const auto cell = bar.cellAreas[i];
            if (cell.isEmpty())
                continue;
            ++shown;
            EXPECT_TRUE (bar.statusArea.contains (cell));
            // Takes off what is not text: 14 px on the left of every cell but the first, and 16
            // more in the last, where the lamp stands. The last cell so loses 30 px.
            auto content = cell.withTrimmedLeft (i > 0 ? 14 : 0).withTrimmedLeft (i == 5 ? 16 : 0);
            // Must be the font the label is painted with. The kerning adds 0.14 * 10 = 1.4 px to
            // each letter, so leaving it out would let a cut label pass.
            const auto label = halvoui::font (halvoui::FontKind::medium, 10.0f).withExtraKerningFactor (0.14f);
            EXPECT_TRUE (fits (cells[i].label, label, content)) << cells[i].label;
            EXPECT_TRUE (fits (cells[i].value, halvoui::font ((halvoui::FontKind) cells[i].face, 13.0f), content)) << cells[i].value;
        }
        EXPECT_EQ (shown == 6, c.everyCell);
        EXPECT_FALSE (bar.cellAreas[5].isEmpty()) << "the safe-mode lamp gives way last";
        // Cells give way in their order: a shown cell is never one that gives way before a hidden one.
        bool hiddenSoFar = true;
        // Walking in the order of giving way, the hidden cells must all come first. Hidden,
        // hidden, shown passes; hidden, shown, hidden fails at the third.
        for (int i : TopBar::cellsGivingWay)
        {
            if (! bar.cellAreas[(size_t) i].isEmpty())
                hiddenSoFar = false;
            else
                EXPECT_TRUE (hiddenSoFar) << "cell " << i;
        }
    }
}

TEST_F (TopBarFixture, CellClicksOnceDrawn)
{
    int safe = 0, elapsed = 0, routing = 0;
    bar.onSafeModeClick = [&] { ++safe; };
    bar.onElapsedClick = [&] { ++elapsed; };
    bar.onRoutingClick = [&] { ++routing; };
    // Lays out the panel without painting it, which is the state the first click needs.
    bar.setBounds (0, 0, 1920, 72);

    // Before the panel is drawn its cells are empty: clicks do nothing.
    pressAndRelease (bar, bar.statusArea.getCentre().toFloat(), leftButton);
    EXPECT_EQ (safe + elapsed + routing, 0);

    render (1920);
    // Stops here if the panel was not drawn, since the centres of empty cells would send the
    // clicks below to the wrong place.
    ASSERT_FALSE (bar.safeCell.isEmpty());
    EXPECT_TRUE (bar.statusArea.contains (bar.routingCell));
    EXPECT_LT (bar.routingCell.getRight(), bar.elapsedCell.getX());
    EXPECT_LT (bar.elapsedCell.getRight(), bar.safeCell.getX());

    pressAndRelease (bar, bar.safeCell.getCentre().toFloat(), leftButton);
    pressAndRelease (bar, bar.elapsedCell.getCentre().toFloat(), leftButton);
    pressAndRelease (bar, bar.routingCell.getCentre().toFloat(), leftButton);
    // The brand belongs to no cell, so this click must leave all three counts at 1.
    pressAndRelease (bar, bar.brandArea.getCentre().toFloat(), leftButton);
    EXPECT_EQ (safe, 1);
    EXPECT_EQ (elapsed, 1);
    EXPECT_EQ (routing, 1);

    // A cell without a callback must take the click quietly. The sum below stays at 3.
    bar.onElapsedClick = nullptr;
    pressAndRelease (bar, bar.elapsedCell.getCentre().toFloat(), leftButton);
    EXPECT_EQ (safe + elapsed + routing, 3);
}

TEST_F (TopBarFixture, RenderedDotsAndLamp)
{
    bar.status.session = "Sunday service";
    bar.status.routing = "1:1 inserts";
    bar.status.oneToOne = true;
    bar.status.uptime = "00:42:10";
    bar.status.cpu = 0.12;
    bar.status.latencyMs = 5.3;
    bar.helpBadge = true;
    auto image = render (1920);
    ui_test::keepShot (image, "topbar.png");

    // The REC dot: red while idle, left of the text.
    const auto rec = bar.recButton.getBounds();
    // The text is centred, so it starts half its width left of the middle. Font and size have to
    // match the painted ones, or the dot is looked for in the wrong place.
    const float textStart = (float) rec.getCentreX()
                            - halvoui::font (halvoui::FontKind::medium, 13.0f).getStringWidthFloat ("REC") / 2.0f;
    // The dot's centre lies 9 px before the text but at least 8 px inside the button, which
    // matters for the longer recording time.
    const juce::Point<int> dot (juce::roundToInt (juce::jmax ((float) rec.getX() + 8.0f, textStart - 9.0f)), rec.getCentreY());
    EXPECT_TRUE (near (image.getPixelAt (dot.x, dot.y), colour::red)) << image.getPixelAt (dot.x, dot.y).toDisplayString (true);

    // The gold badge on Help, 9 px in from its right edge and 1 px above it.
    const auto help = bar.menuButtons[3].getBounds();
    // The point is 4 px right of and 4 px below the badge's top left corner, so it lands inside
    // the badge and clear of its edge.
    EXPECT_TRUE (near (image.getPixelAt (help.getRight() - 5, help.getY() + 3), halvoui::colours::gold));

    // The lamp in the SAFE MODE cell is green while armed.
    EXPECT_TRUE (near (image.getPixelAt (bar.safeCell.getX() + 4, bar.safeCell.getCentreY()), colour::green));

    bar.setRecording (true, "00:00:07", false);
    image = bar.createComponentSnapshot (bar.getLocalBounds());
    // Uses the button bounds read while idle, so REC must keep its place and width when a
    // recording starts.
    const float recTextStart = (float) rec.getCentreX()
                               - halvoui::font (halvoui::FontKind::medium, 13.0f).getStringWidthFloat ("00:00:07") / 2.0f;
    const int recDotX = juce::roundToInt (juce::jmax ((float) rec.getX() + 8.0f, recTextStart - 9.0f));
    EXPECT_TRUE (near (image.getPixelAt (recDotX, dot.y), juce::Colours::white));

    // Written straight into the status. The snapshot paints again from it, so no new layout is
    // needed for the lamp to change.
    bar.status.safeMode = true;
    image = bar.createComponentSnapshot (bar.getLocalBounds());
    EXPECT_TRUE (near (image.getPixelAt (bar.safeCell.getX() + 4, bar.safeCell.getCentreY()), colour::amber));
}
} // namespace
