/*
 * Lays out and paints the bar with the record, menu and find buttons, the brand, the room for the
 * scene bar and a status panel of up to six cells. resized measures the texts with measureNeeds,
 * hands the result to layoutFor, and keeps the rectangles it returns. paint fills the cells from
 * the current status and records where three of them lie, and mouseUp tests clicks against those
 * records, so a cell can be clicked once it has been painted. Buttons and cells are matched by
 * index throughout, so their orders must stay in step.
 */
#include "ui/TopBar.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Mark.h"
#include "halvoui/Skin.h"
#include "halvoui/SymbolText.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

#include <optional>

namespace cindral
{
namespace
{
using halvoui::FontKind;
namespace colour = theme::colour;

constexpr int gap = 6;
constexpr int minButton = 52;
constexpr int barTop = 14;
// paint tests for the same 120 px before it draws the panel, so the two values must change
// together.
constexpr int panelMinimum = 120;          // a narrower status panel is not drawn
constexpr float sessionCellMost = 120.0f;  // a longer session name shows its first words

const juce::String recWidest = "  00:00:00";  // the widest label REC shows while recording
const juce::String findText = "Find  Ctrl+K";

// The constructor and measureNeeds both take the label from here, so the width measured is that of
// the text shown.
juce::String menuText (int i)
{
    return TopBar::menuName (i) + " " + juce::String::charToString (halvoui::smallDownTriangle);
}

// Gives the buttons' wanted widths and also places the REC dot in paintOverChildren.
float measure (const juce::String& text)
{
    return halvoui::font (FontKind::medium, 13.0f).getStringWidthFloat (text);
}

// Tones come from cellsFor: 2 warns, 1 marks a good state, and other values are plain text.
juce::Colour toneColour (int tone)
{
    return tone == 2 ? colour::amber : tone == 1 ? colour::greenText : colour::text;
}
} // namespace

TopBar::TopBar()
{
    static const char* const tips[] {
        "New, open and save a session; the welcome page",
        "Audio, your desk, routing, the engine and the skin",
        "User Keys, vocal focus, crowd mics, the phone remote and volunteer mode",
        "Learning Pondera, finding a command, privacy and the about box",
    };

    for (int i = 0; i < 4; ++i)
    {
        auto& b = menuButtons[(size_t) i];
        b.setButtonText (menuText (i));
        b.setTooltip (tips[i]);
        b.getProperties().set ("helpTitle", menuName (i));
        // `b` refers to the element of menuButtons, so the capture outlives the loop. The callback
        // is tested at the click and can therefore be set after construction.
        b.onClick = [this, i, &b] {
            if (onMenu)
                onMenu (i, b);
        };
    }

    findButton.setButtonText (findText);
    findButton.setTooltip ("Find any command by typing a word (x32, crowd, save, skin...). It also shows which menu it lives in.");
    findButton.getProperties().set ("helpTitle", "Find a command");
    findButton.onClick = [this] {
        if (onFind)
            onFind();
    };

    recButton.getProperties().set ("helpTitle", "Record");
    recButton.onClick = [this] {
        if (onRecord)
            onRecord();
    };

    for (auto& b : menuButtons)
        addAndMakeVisible (b);
    addAndMakeVisible (findButton);
    addAndMakeVisible (recButton);

    // Gives REC its first label, colours and tooltip. The colours are read from the theme at this
    // moment, so theme::startUp has to come before a TopBar is built.
    setRecording (false, {}, false);
}

TopBar::~TopBar() = default;

juce::String TopBar::menuName (int index)
{
    static const char* const names[] { "Session", "Setup", "Tools", "Help" };
    // An index outside 0 to 3 gives an empty name.
    return juce::isPositiveAndBelow (index, 4) ? juce::String (names[index]) : juce::String();
}

void TopBar::setRecording (bool isRecording, const juce::String& label, bool isMaking, const juce::String& trouble)
{
    // `label` and `trouble` count only while recording; otherwise the text is REC and the trouble
    // is dropped, so an idle button cannot turn amber.
    const auto text = isRecording ? label : juce::String ("REC");
    const auto problem = isRecording ? trouble : juce::String();
    // A call that changes nothing ends here, without a repaint or a step of recLookChanges, so the
    // state can be passed in repeatedly.
    if (isRecording == recording && isMaking == makingStereo && text == recButton.getButtonText() && problem == recTrouble)
        return;

    recording = isRecording;
    makingStereo = isMaking;
    recTrouble = problem;
    if (text != recButton.getButtonText())
        recButton.setButtonText (text);

    const bool failing = problem.isNotEmpty();
    // Trouble outranks recording, and recording outranks idle; the text colour and the tooltip
    // below follow the same order.
    recButton.setColour (juce::TextButton::buttonColourId, failing ? colour::amber : isRecording ? colour::red : colour::raised);
    recButton.setColour (juce::TextButton::textColourOffId, failing ? colour::bg0 : isRecording ? juce::Colours::white : colour::red);
    recButton.setTooltip (failing ? problem :
                          isRecording ? "Recording: click to save, save as, or stop."
                          : isMaking  ? "Making the stereo files of the last recording..."
                                      : "Record the service: the main mix and the armed channels (R on a strip), each as its own file. Crash-safe; scene changes are marked.");
    ++recLookChanges;
    // The whole bar is repainted because the REC dot is drawn by the bar, over the button, in
    // paintOverChildren.
    repaint();
}

//==============================================================================
int TopBar::buttonWidthFor (float textWidth)
{
    // The two cases meet at 28 px, where 28 + 24 is minButton. A text of 50.3 px gives 51 + 24 =
    // 75, and from 72 px on the width stays at 96.
    if (textWidth < 28.0f)
        return minButton;
    return (int) std::ceil (juce::jmin (textWidth, 72.0f)) + 24;
}

std::array<int, 6> TopBar::shrinkButtons (std::array<int, 6> widths, int budget)
{
    // Empty floors are all zero, which leaves minButton as the lower limit.
    return shrinkButtons (widths, budget, {});
}

std::array<int, 6> TopBar::shrinkButtons (std::array<int, 6> widths, int budget, const std::array<int, 6>& floors)
{
    // Six buttons have five gaps between them, and these count against the budget too.
    int total = gap * 5;
    for (int w : widths)
        total += w;

    auto floorOf = [&] (size_t i) { return juce::jmax (minButton, floors[i]); };
    // Taking one pixel at a time from the widest evens the buttons out from the top; on a tie the
    // lower index gives first. Widths 60, 60, 52, 52, 52, 100 make 406 with the gaps; a budget of
    // 366 takes 40 px, all from the last, which ends at 60.
    while (total > budget)
    {
        // The widest of those that may still give a pixel.
        int widest = -1;
        for (size_t i = 0; i < widths.size(); ++i)
            if (widths[i] > floorOf (i) && (widest < 0 || widths[i] > widths[(size_t) widest]))
                widest = (int) i;
        // With all at their floors the total may stay above the budget; layoutFor then cuts what
        // does not fit.
        if (widest < 0)
            break;
        --widths[(size_t) widest];
        --total;
    }
    return widths;
}

namespace
{
    // In the order of cellsFor. They add up to 1, so widths by weight fill the inner width but for
    // what rounding down leaves over.
    constexpr float cellWeights[] { 0.22f, 0.21f, 0.15f, 0.09f, 0.13f, 0.20f };
    constexpr int panelInset = 16;

    /** The cells of `shown` in an inner width: by their weights where that
        shows each whole, else each its need and the rest by weight. Empty
        when their needs do not fit. */
    std::optional<std::array<int, 6>> cellWidths (const std::array<int, 6>& needs, const std::array<bool, 6>& shown,
                                                  int inner, bool byWeightIfWhole)
    {
        // Cells that are not shown keep width 0.
        std::array<int, 6> widths {};
        float weights = 0.0f;
        int needed = 0;
        for (size_t i = 0; i < 6; ++i)
            if (shown[i])
            {
                weights += cellWeights[i];
                needed += needs[i];
            }
        if (needed > inner)
            return std::nullopt;

        // Plain shares are used only if none of them falls below its cell's need: of 410 px the
        // first cell gets 90 and the fourth 36.
        bool whole = byWeightIfWhole;
        for (size_t i = 0; i < 6; ++i)
            if (shown[i])
                whole = whole && (int) (cellWeights[i] * (float) inner) >= needs[i];
        if (whole)
        {
            // This fills all six without looking at `shown`, so a caller may ask for widths by
            // weight only while no cell is hidden.
            for (size_t i = 0; i < 6; ++i)
                widths[i] = (int) (cellWeights[i] * (float) inner);
            return widths;
        }
        // Dividing by the shown weights spreads a hidden cell's share over the rest. With the
        // first cell hidden they add up to 0.78, so of 50 spare px the fifth gets 50 * 0.13 /
        // 0.78, cut to 8.
        const int extra = inner - needed;
        for (size_t i = 0; i < 6; ++i)
            if (shown[i])
                widths[i] = needs[i] + (int) ((float) extra * cellWeights[i] / weights);
        return widths;
    }
} // namespace

// Works from the size and the measured needs alone and moves no component; resized applies the
// result. The buttons are placed first, from the right edge, then the brand at the left, and the
// status panel and scene bar share what lies between.
TopBar::Layout TopBar::layoutFor (int W, int H, const Needs& needs)
{
    Layout out;
    out.compact = W < 1500;
    const int m = out.compact ? 14 : 24;
    const int bh = juce::jmax (0, H - 28);
    const int a = juce::jmax (0, W - 2 * m);

    std::array<int, 6> widths {};
    std::array<int, 6> floors {};
    for (size_t i = 0; i < 6; ++i)
    {
        // The floor is the width the label needs, and it also lifts the wanted width, so a label
        // longer than the 72 px cap in buttonWidthFor still gets its room.
        floors[i] = needs.buttons[i];
        widths[i] = juce::jmax (needs.buttonWanted[i], floors[i]);
    }
    // The buttons may take two fifths of the bar, but at least 330 px: a bar 1280 wide has a =
    // 1252 and a budget of 500.
    widths = shrinkButtons (widths, juce::jmax (330, 2 * a / 5), floors);

    // Right to left; each width and gap is cut to what is left of the bar.
    int x = m + a;
    auto take = [&] (int w) {
        // x never passes the left margin: with 40 px left, a 52 px button gets 40 and whatever
        // follows gets 0, so a narrow bar gives empty rectangles, not overlapping ones.
        const int cut = juce::jlimit (0, w, x - m);
        x -= cut;
        return juce::Rectangle<int> (x, barTop, cut, bh);
    };

    // Find stands at the far right, then the menus from last to first, the divider and REC;
    // changing the order of these calls changes the order on screen.
    out.buttons[5] = take (widths[5]);
    for (int i = 3; i >= 0; --i)
    {
        take (gap);
        out.buttons[(size_t) i + 1] = take (widths[(size_t) i + 1]);
    }
    take (gap);
    const auto slot = take (9);
    // One pixel in the middle of its 9 px slot, 28 px high and centred on the buttons; it gets no
    // width once the slot has been cut away.
    out.divider = juce::Rectangle<int> (slot.getX() + slot.getWidth() / 2, barTop + (bh - 28) / 2,
                                        slot.getWidth() > 0 ? 1 : 0, 28);
    take (gap);
    out.buttons[0] = take (widths[0]);
    take (12);

    // The room left of REC, counted from the left margin; the brand, scene bar and status panel
    // must all fit in it.
    const int r = x - m;
    const int bw = out.compact ? 44 : 200;
    out.brandArea = { m, 0, bw, H };

    const int f = r - bw - 18;
    // The two cases meet at f = 630, where 630 - 330 is 300. In between it grows with the bar, 470
    // for f = 800, and it stops at 700 from f = 1030 on.
    int ruled = f <= 629 ? 300 : juce::jmin (f, 1030) - 330;
    ruled = juce::jmax (0, juce::jmin (ruled, juce::jmax (0, r - bw), r));

    // The status panel: every cell whole where the rule's width allows it
    // beside a whole scene bar; else cells give way whole, the least needed
    // first, and the panel takes what the rest need.
    const int sceneRoomLeft = r - bw - 26 - sceneBarMinimum;   // what the panel may take beside a whole scene bar
    std::array<bool, 6> shown;
    shown.fill (true);
    int statusWidth = 0;
    std::array<int, 6> widthsOfCells {};
    // The first pass tries all the cells, and each later one hides one more. The last pass hides
    // the final entry and leaves with statusWidth still 0, which means no panel.
    for (size_t dropped = 0; dropped <= cellsGivingWay.size(); ++dropped)
    {
        if (dropped > 0)
            shown[(size_t) cellsGivingWay[dropped - 1]] = false;
        if (dropped == cellsGivingWay.size())
            break;
        int needed = 2 * panelInset;
        for (size_t i = 0; i < 6; ++i)
            needed += shown[i] ? needs.cells[i] : 0;
        needed = juce::jmax (needed, panelMinimum);
        const int room = juce::jmin (sceneRoomLeft, r - bw);
        if (needed > room)
            continue;
        // The rule's width, raised to the need and cut to the room. With a need of 420 and a room
        // of 600, a rule of 300 gives 420, 470 stays and 700 gives 600. The test above keeps the
        // lower limit from exceeding the upper one, as jlimit requires.
        statusWidth = juce::jlimit (needed, room, ruled);
        if (auto cells = cellWidths (needs.cells, shown, statusWidth - 2 * panelInset, dropped == 0 && statusWidth == ruled))
        {
            widthsOfCells = *cells;
            break;
        }
    }
    // Without a panel the cells are hidden too, so their rectangles stay empty.
    if (statusWidth == 0 || std::none_of (shown.begin(), shown.end(), [] (bool b) { return b; }))
    {
        statusWidth = 0;
        shown.fill (false);
    }

    out.statusArea = { m + r - statusWidth, barTop, statusWidth, bh };
    // Starts 8 px after the brand and ends 18 px before the panel; these are the 26 px taken off
    // in sceneRoomLeft, so the two must change together. The outer jmax keeps the width from going
    // below 0.
    out.sceneArea = { m + bw + 8, 0, juce::jmax (8, out.statusArea.getX() - m - bw - 18) - 8, H };

    const auto inner = out.statusArea.reduced (panelInset, 7);
    int cx = inner.getX();
    for (size_t i = 0; i < 6; ++i)
    {
        if (! shown[i])
            continue;
        // Cut at the panel's inner right edge, so a cell cannot run out of it.
        const int cw = juce::jmax (0, juce::jmin (inner.getRight() - cx, widthsOfCells[i]));
        out.cells[i] = { cx, inner.getY(), cw, inner.getHeight() };
        cx += cw;
    }
    return out;
}

TopBar::Needs TopBar::measureNeeds() const
{
    Needs needs;
    const int bh = juce::jmax (0, getHeight() - 28);
    const auto buttonFont = CindralLookAndFeel::textButtonFont (bh);
    auto buttonNeed = [&] (const juce::String& text)
    { return (int) std::ceil (halvoui::textWidth (buttonFont, text)) + 2 * CindralLookAndFeel::buttonTextInset + 1; };

    // REC is measured with its widest recording label, so starting to record or a running clock
    // needs no new layout. The indices are those of Layout::buttons.
    needs.buttonWanted[0] = buttonWidthFor (measure (recWidest));
    needs.buttons[0] = buttonNeed (recWidest);
    for (int i = 0; i < 4; ++i)
    {
        needs.buttonWanted[(size_t) i + 1] = buttonWidthFor (measure (menuText (i)));
        needs.buttons[(size_t) i + 1] = buttonNeed (menuText (i));
    }
    needs.buttonWanted[5] = buttonWidthFor (measure (findText));
    needs.buttons[5] = buttonNeed (findText);

    // The values change while running: each cell is measured with the widest
    // it shows, so that a running clock never pushes a cell out.
    const auto cells = cellsFor (status);
    // The first three are measured with their present text, so a new session or routing name
    // changes its cell's width only at the next layout.
    const juce::String widestValues[] { cells[0].value, cells[1].value, cells[2].value, "100%", "000.0 ms", "88 bypassed" };
    const auto labelFont = halvoui::font (FontKind::medium, 10.0f).withExtraKerningFactor (0.14f);
    for (size_t i = 0; i < 6; ++i)
    {
        const auto valueFont = halvoui::font ((FontKind) cells[i].face, 13.0f);
        float value = valueFont.getStringWidthFloat (widestValues[i]);
        // The clock reserves eight characters from the start; a longer uptime counts with its own
        // text.
        if (i == 2)
            value = juce::jmax (value, valueFont.getStringWidthFloat ("00:00:00"));
        if (i == 5)
            value = juce::jmax (value, valueFont.getStringWidthFloat ("Recovering"));
        if (i == 0)
            value = juce::jmin (value, sessionCellMost);   // a long name shows its first words
        const float label = halvoui::textWidth (labelFont, cells[i].label);
        // The 14 px are the indent and the 16 px the room for the lamp that paint trims off, so
        // they must match there. A last cell with 70.4 px of text needs 71 + 14 + 16 + 2 = 103.
        needs.cells[i] = (int) std::ceil (juce::jmax (label, value)) + (i > 0 ? 14 : 0) + (i == 5 ? 16 : 0) + 2;
    }
    return needs;
}

void TopBar::resized()
{
    // measureNeeds reads the height and the current status, so both must be set before this runs.
    const auto layout = layoutFor (getWidth(), getHeight(), measureNeeds());
    compact = layout.compact;
    recButton.setBounds (layout.buttons[0]);
    for (size_t i = 0; i < 4; ++i)
        menuButtons[i].setBounds (layout.buttons[i + 1]);
    findButton.setBounds (layout.buttons[5]);
    divider = layout.divider;
    brandArea = layout.brandArea;
    statusArea = layout.statusArea;
    sceneArea = layout.sceneArea;
    cellAreas = layout.cells;
}

//==============================================================================
std::array<TopBar::CellLook, 6> TopBar::cellsFor (const Status& s)
{
    const int semi = (int) FontKind::semiBold, medium = (int) FontKind::medium;
    const bool warn = s.safeMode || s.bypassed > 0;
    // Recovery hides the count: in safe mode with three plug-ins bypassed the cell reads
    // "Recovering".
    const auto safeText = s.safeMode ? juce::String ("Recovering")
                          : s.bypassed > 0 ? juce::String (s.bypassed) + " bypassed"
                                           : juce::String ("Armed");
    // Each row is label, value, font face and tone. `cpu` is a fraction, so 0.83 shows as 83% and
    // warns, while exactly 0.8 does not; latency warns from 10.0 ms on, that value included.
    return { {
        { "SESSION", s.session, semi, 0 },
        { "ROUTING", s.routing, semi, s.oneToOne ? 1 : 0 },
        { "ELAPSED", s.uptime, medium, 0 },
        { "CPU", juce::String (juce::roundToInt (s.cpu * 100.0)) + "%", medium, s.cpu > 0.8 ? 2 : 0 },
        { "LATENCY", juce::String (s.latencyMs, 1) + " ms", medium, s.latencyMs >= 10.0 ? 2 : 0 },
        { "SAFE MODE", safeText, semi, warn ? 2 : 1 },
    } };
}

void TopBar::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (halvoui::skin (juce::Colour (0xff1b1a17)), 0.0f, 0.0f,
                                             halvoui::skin (juce::Colour (0xff141311)), 0.0f, h, false));
    g.fillRect (bounds);
    g.setColour (halvoui::skin (juce::Colours::black));
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);
    g.setColour (halvoui::colours::hair);
    g.fillRect (0.0f, h - 2.0f, w, 1.0f);

    // Brand: the mark, then the wordmark and by-line when there is room.
    const auto markBox = juce::Rectangle<float> ((float) brandArea.getX(), (float) brandArea.getCentreY() - 16.0f, 32.0f, 32.0f);
    halvoui::drawMark (g, markBox.withSizeKeepingCentre (24.0f, 24.0f));
    if (! compact)
    {
        const float colX = markBox.getRight() + 12.0f;
        // The mark's box and gap use 44 px of the brand area: all of it in the compact bar, and in
        // the wide one 156 of 200 px remain for the text.
        const float colW = juce::jmax (0.0f, juce::jmin (156.0f, (float) brandArea.getRight() - colX));
        const float top = (float) brandArea.getCentreY() - 17.0f;
        g.setColour (colour::text);
        theme::drawTracked (g, "PONDERA", { colX, top, colW, 18.0f }, halvoui::font (FontKind::semiBold, 14.0f), 0.18f,
                            juce::Justification::centredLeft);
        g.setColour (colour::text3);
        g.setFont (halvoui::font (FontKind::regular, 11.0f));
        g.drawFittedText (juce::String::fromUTF8 ("by Halvo Audio \xc2\xb7 v0.31.0 beta"),
                          juce::Rectangle<float> (colX, top + 18.0f, colW, 16.0f).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.85f);
    }

    // layoutFor gives the panel either no width or at least panelMinimum, so this is the case
    // without a panel.
    if (statusArea.getWidth() < 120)
        return;

    const auto panel = statusArea.toFloat();
    g.setColour (halvoui::skin (juce::Colour (0xff0b0b0a)));
    g.fillRoundedRectangle (panel, 9.0f);
    g.setColour (halvoui::skin (juce::Colours::black).withMultipliedAlpha (0.6f));
    g.drawRoundedRectangle (panel.reduced (0.5f), 9.0f, 1.0f);
    g.setColour (halvoui::colours::hair);
    g.fillRect (panel.getX() + 9.0f, panel.getBottom() + 0.5f, juce::jmax (0.0f, panel.getWidth() - 18.0f), 1.0f);

    const auto cells = cellsFor (status);
    // Cleared before the cells are drawn, so one that gave way leaves no clickable area behind; an
    // empty rectangle contains no point.
    routingCell = elapsedCell = safeCell = {};
    bool first = true;

    for (size_t i = 0; i < cells.size(); ++i)
    {
        const auto cell = cellAreas[i];
        if (cell.isEmpty())
            continue;

        auto content = cell;
        if (i > 0)
        {
            // The rule stands between two cells, so the first one shown has none; unless it is the
            // session cell it keeps its 14 px indent, which its need includes.
            if (! first)
            {
                g.setColour (halvoui::skin (juce::Colours::white).withAlpha (0.08f));
                g.fillRect ((float) cell.getX(), (float) cell.getCentreY() - 14.0f, 1.0f, 28.0f);
            }
            content = cell.withTrimmedLeft (juce::jmin (14, cell.getWidth()));
        }
        first = false;

        const auto valueColour = toneColour (cells[i].tone);
        if (i == 1)
            routingCell = content;
        else if (i == 2)
            elapsedCell = content;
        else if (i == 5)
        {
            // Stored before the trim below, so a click on the lamp counts as well.
            safeCell = content;
            // The 8 px lamp starts at the content's left edge and its halo reaches 3 px beyond;
            // the 16 px trim then leaves 8 px before the text.
            const juce::Point<float> c ((float) content.getX() + 4.0f, (float) content.getCentreY());
            g.setColour (valueColour.withMultipliedAlpha (0.35f));
            g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (c));
            g.setColour (cells[i].tone == 2 ? colour::amber : colour::green);
            g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (c));
            content = content.withTrimmedLeft (juce::jmin (16, content.getWidth()));
        }

        const int labelH = (int) std::round (content.getHeight() * 0.45f);
        g.setColour (colour::text3);
        theme::drawTracked (g, cells[i].label, content.withHeight (labelH).toFloat(),
                            halvoui::font (FontKind::medium, 10.0f), 0.14f, juce::Justification::bottomLeft);
        const int half = content.getHeight() / 2;
        // The value gets the lower half less 2 px: in a cell 40 px high the label ends at 18 and
        // the value starts at 22.
        const auto valueArea = content.withTrimmedTop (content.getHeight() - half).withTrimmedTop (2);
        const auto valueFont = halvoui::font ((FontKind) cells[i].face, 13.0f);
        // Every value but the session's was measured at its widest; a long
        // session name shows its first words, never a torn one.
        if (valueFont.getStringWidthFloat (cells[i].value) > (float) valueArea.getWidth())
        {
            // With one line allowed, this ends the text after a whole word with an ellipsis, where
            // drawFittedText below would first squeeze it.
            textfit::drawWrapped (g, cells[i].value, valueArea, valueFont, valueColour, 1, juce::Justification::topLeft);
            continue;
        }
        g.setColour (valueColour);
        g.setFont (valueFont);
        g.drawFittedText (cells[i].value, valueArea, juce::Justification::topLeft, 1, 0.8f);
    }
}

void TopBar::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, because the button would otherwise cover the dot.
    const auto rec = recButton.getBounds();
    if (! rec.isEmpty())
    {
        const float textStart = (float) rec.getCentreX() - measure (recButton.getButtonText()) / 2.0f;
        // The dot's centre lies 9 px before the centred text, but at least 8 px inside the button.
        // For a button at x = 100, 96 wide, a 60 px text starts at 118 and puts it at 109; an 84
        // px text would give 97, so it stays at 108.
        const float cx = juce::jmax ((float) rec.getX() + 8.0f, textStart - 9.0f);
        auto dot = recording ? juce::Colours::white : colour::red;
        // The dimmed dot marks an idle recorder that is still making stereo files.
        if (! recording && makingStereo)
            dot = dot.withMultipliedAlpha (0.45f);
        g.setColour (dot);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ cx, (float) rec.getCentreY() }));
    }

    g.setColour (halvoui::skin (juce::Colours::white).withAlpha (0.1f));
    g.fillRect (divider);

    const auto& help = menuButtons[3];
    if (helpBadge && help.isVisible() && ! help.getBounds().isEmpty())
    {
        const auto badge = juce::Rectangle<float> ((float) help.getRight() - 9.0f, (float) help.getY() - 1.0f, 8.0f, 8.0f);
        g.setColour (halvoui::skin (juce::Colour (0xff141311)));
        // The ring in the bar's dark colour goes first, so that the badge drawn over it stands out
        // from the button.
        g.fillEllipse (badge.expanded (1.5f));
        g.setColour (halvoui::colours::gold);
        g.fillEllipse (badge);
    }
}

void TopBar::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The pairs hold references, so no callback is copied for a click.
    const std::pair<const juce::Rectangle<int>&, std::function<void()>&> targets[] {
        { safeCell, onSafeModeClick }, { elapsedCell, onElapsedClick }, { routingCell, onRoutingClick }
    };
    for (auto& [area, callback] : targets)
        if (callback && area.contains (p))
            return callback();
}
} // namespace cindral
