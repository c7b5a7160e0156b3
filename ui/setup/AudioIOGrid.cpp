// The patch grid and its three header panes.

#include "ui/setup/AudioIOPanel.h"

#include "engine/AudioEngine.h"
#include "engine/RoutingCodes.h"
#include "halvoui/Fonts.h"
#include "model/ChannelOps.h"
#include "ui/Theme.h"

namespace cindral
{
using halvoui::FontKind;
using patch::RowKind;
using patch::Tab;
namespace colour = theme::colour;

namespace
{
    // Built once on first use and returned by reference, so the paint calls that need it don't
    // make a new string each time. The bytes are UTF-8, hence CharPointer_UTF8 instead of a plain
    // literal.
    const juce::String& dot()
    {
        static const juce::String d (juce::CharPointer_UTF8 ("\xc2\xb7"));
        return d;
    }

    // The selection holds bare indices, and channel 2 and mix 2 share a number. Checking the row's
    // kind first keeps a mix from lighting up because the channel with the same index is selected.
    bool selectedRow (const AudioIOPanel::Grid& grid, const patch::Row& row)
    {
        return row.kind == patch::selectableKind (grid.tab()) && grid.selection.count (row.index) > 0;
    }

    // The grid and the label pane both call this, each with its own y and width, so the highlight
    // and the dividing line run on across the two. The line at y + 25 is the last pixel of the 26
    // px in which the labels are drawn.
    void paintRowBand (juce::Graphics& g, const AudioIOPanel::Grid& grid, const patch::Row& row, int y, int width)
    {
        if (selectedRow (grid, row))
        {
            g.setColour (colour::brass.withAlpha ((juce::uint8) 0x24));
            g.fillRect (0, y, width, patch::rowHeight);
        }
        g.setColour (colour::line.withAlpha ((juce::uint8) 0x73));
        g.fillRect (0, y + 25, width, 1);
    }
} // namespace

//==============================================================================
AudioIOPanel::Grid::Grid (AudioEngine& e) : engine (e) {}

// Refreshes the lists of what channels use for both tabs, whichever is showing. Painting, clicks
// and tooltips read these cached lists through usedList(), so they must be refreshed after a write
// or boxes would show as blocked or free by the old patching.
void AudioIOPanel::Grid::updateUsed()
{
    inputsUsed = channelops::inputsUsedByChannels (engine);
    outputsUsed = channelops::outputsUsedByChannels (engine);
}

// Reads the rows afresh from the engine. They come first because both the pruning of the selection
// and the height are worked out from them. The width leaves 16 px past the last column: 8 columns
// of 34 px give 288.
void AudioIOPanel::Grid::rebuild()
{
    rows = patch::rowsOf (engine);
    patch::pruneSelection (selection, rows, tab());
    updateUsed();
    setSize (columns() * patch::columnWidth + 16, patch::totalHeight (rows));
    repaint();
}

// Follows a write to the engine that leaves the list of rows as it was. The used lists are
// refreshed before the callbacks run, so listeners find them up to date; the owner's onChanged
// comes last.
void AudioIOPanel::Grid::changedAfterWrite()
{
    updateUsed();
    repaint();
    if (onHeadersChanged)
        onHeadersChanged();
    if (onChanged)
        onChanged();
}

// Lets code outside the grid that has written patching itself, such as the panel's resetInputs(),
// trigger the same refresh and callbacks as a click.
void AudioIOPanel::Grid::done()
{
    changedAfterWrite();
}

// Turns the point into a row and a column, then leaves the decision and the engine write to
// clickBox. A written box refreshes everything, a refused one only passes on its message, and
// other outcomes change nothing here.
void AudioIOPanel::Grid::mouseDown (const juce::MouseEvent& e)
{
    const int r = patch::rowAt (rows, e.y);
    if (r < 0)
        return;
    // Whole-number division gives the column: with 34 px columns, x = 70 falls in column 2.
    const int column = e.x / patch::columnWidth;
    const auto outcome = patch::clickBox (engine, rows[(size_t) r], column, tab(), usedList());
    if (outcome.kind == patch::Outcome::Kind::written)
    {
        changedAfterWrite();
    }
    else if (outcome.kind == patch::Outcome::Kind::refused)
    {
        message = outcome.message;
        if (onMessage)
            onMessage (message);
    }
}

// Handles a click passed on by the label pane. The pane has already added the scroll offset to
// gridY, so it can be looked up in the rows directly, while x stays relative to the pane and picks
// the zone.
void AudioIOPanel::Grid::labelClicked (int x, int gridY, juce::ModifierKeys mods)
{
    const int r = patch::rowAt (rows, gridY);
    if (r < 0)
        return;
    // A copy, not a reference: a callback below may lead the owner to rebuild the grid, which
    // replaces `rows`.
    const auto row = rows[(size_t) r];
    if (row.kind == RowKind::separator)
        return;

    // A click on the name only changes the selection. Nothing is written to the engine, so
    // onChanged stays silent and the used lists are left alone.
    const auto zone = patch::labelZoneAt (x, tab());
    if (zone == patch::LabelZone::name)
    {
        patch::selectByName (selection, rows, row, tab(), mods);
        repaint();
        if (onHeadersChanged)
            onHeadersChanged();
        if (onSelectionChanged)
            onSelectionChanged();
        return;
    }

    // The other zones may write to the engine. Stereo is the exception: it is a layout change that
    // belongs to the owner, so the grid only reports the channel's index and refreshes nothing
    // itself.
    const auto outcome = patch::clickLabel (engine, row, zone, tab());
    if (outcome.kind == patch::Outcome::Kind::stereoClicked)
    {
        if (onStereoClicked)
            onStereoClicked (row.index);
    }
    else if (outcome.kind == patch::Outcome::Kind::written)
    {
        changedAfterWrite();
    }
}

// Works from the mouse's current position, in the grid's own coordinates. Where there is no row, a
// null pointer goes to tooltipFor, which picks the text either way.
juce::String AudioIOPanel::Grid::getTooltip()
{
    const auto mouse = getMouseXYRelative();
    const int r = patch::rowAt (rows, mouse.y);
    const patch::Row* row = r >= 0 ? &rows[(size_t) r] : nullptr;
    return patch::tooltipFor (engine, row, mouse.x / patch::columnWidth, tab(), usedList());
}

// Walks the rows from the top, adding up their heights in y. Each row gets its band first and then
// its boxes, and the column lines go over everything at the end.
void AudioIOPanel::Grid::paint (juce::Graphics& g)
{
    const int count = columns();
    const auto& used = usedList();
    int y = 0;
    for (const auto& row : rows)
    {
        const int h = patch::heightOf (row);
        // Separators and rows that no longer exist in the engine stay blank but still take up
        // their height. Without adding it, the rows below would be painted higher than where
        // rowAt() finds them.
        if (row.kind == RowKind::separator || ! patch::rowExists (engine, row))
        {
            y += h;
            continue;
        }

        paintRowBand (g, *this, row, y, getWidth());
        // Only rows of Main and the mixes can show blocked boxes. On a channel's row `blocked`
        // stays false whatever the other channels use.
        const bool busRow = row.kind != RowKind::channel;
        const bool pair = patch::isPairBusRow (engine, row);
        const auto boxes = patch::patchedBoxes (engine, row, tab());
        for (int i = 0; i < count; ++i)
        {
            // The box is 26 px wide with 4 px on either side, which fills a 34 px column. Column 2
            // starts at 68, so its box runs from 72 to 98.
            const auto box = juce::Rectangle<float> ((float) (i * patch::columnWidth + 4), (float) (y + 4), 26.0f, 18.0f);
            const bool blocked = busRow && patch::isBlocked (used, i, pair, tab());
            const auto lit = std::find_if (boxes.begin(), boxes.end(), [i] (const patch::Box& b) { return b.column == i; });
            if (lit != boxes.end())
            {
                // Amber marks a box that Main or a mix is patched to although it counts as
                // blocked; brass is the ordinary patched colour.
                g.setColour (blocked ? colour::amber : colour::brass);
                g.fillRoundedRectangle (box, 4.0f);
                g.setColour (colour::bg0);
                g.setFont (halvoui::font (FontKind::semiBold, 11.0f));
                g.drawText (juce::String::charToString ((juce::juce_wchar) lit->label), box, juce::Justification::centred, false);
            }
            else if (blocked)
            {
                // An unpatched but blocked box gets a faint fill. A free one is not drawn at all,
                // so it shows only as the gap between the lines.
                g.setColour (colour::line.withAlpha ((juce::uint8) 0x59));
                g.fillRoundedRectangle (box, 3.0f);
            }
        }
        y += h;
    }

    // The loop runs to count inclusive so that the last column also gets its right edge. By now y
    // is the height of all the rows, which makes the lines end with the last row.
    g.setColour (colour::line.withAlpha ((juce::uint8) 0x80));
    for (int i = 0; i <= count; ++i)
        g.fillRect (i * patch::columnWidth, 0, 1, y);
}

//==============================================================================
AudioIOPanel::Pane::Pane (Grid& g, int k) : grid (g), kind (k)
{
    // Being opaque lets JUCE skip painting what lies behind, so paint() has to cover the whole
    // pane; its fillAll does that before any of the three kinds draws.
    setOpaque (true);
}

// Only the label pane reacts to clicks. It doesn't scroll itself, so the grid's offset is added: a
// click at y = 10 with the grid scrolled by 100 means grid y 110.
void AudioIOPanel::Pane::mouseDown (const juce::MouseEvent& e)
{
    if (kind != 0)
        return;
    grid.labelClicked (e.x, e.y + grid.viewPosition.y, e.mods);
}

// The base class is not called, so the event doesn't travel on to the parent. A pane with no
// onWheel set swallows the wheel.
void AudioIOPanel::Pane::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (onWheel)
        onWheel (e, wheel);
}

void AudioIOPanel::Pane::paint (juce::Graphics& g)
{
    g.fillAll (colour::panel);
    if (kind == 0)
        paintRowLabels (g);
    else if (kind == 1)
        paintColumnNumbers (g);
    else
        paintCorner (g);
}

namespace
{
    /** One row of the label pane: what it shows and where. */
    struct LabelRow
    {
        // Everything here is borrowed from the engine and the grid's rows, so a LabelRow is good
        // only while its row is being painted. The helpers test `channel` and otherwise use `bus`
        // without a check, so one of the two must be set.
        const AudioEngine& engine;
        const patch::Row& row;
        const Channel* channel;   ///< for a channel's row
        const Bus* bus;           ///< for Main L/R's or a mix's row
        // The row's top in the pane, with the scroll offset already taken off.
        int y;
        bool outputs;
    };

    void paintMixesHeading (juce::Graphics& g, int y, bool outputs)
    {
        g.setColour (colour::text3);
        theme::drawTracked (g, "MAIN AND MIXES  " + dot() + (outputs ? "  WHERE THEY GO" : "  WHAT THEY HEAR"),
                            juce::Rectangle<int> (14, y + 8, 320, 22).toFloat(), halvoui::font (FontKind::semiBold, 10.0f),
                            0.08f, juce::Justification::centredLeft);
    }

    // The strip on the left takes the channel's own colour, sage for a mix or brass for Main. The
    // bus's name is read only for rows that are neither a channel nor Main, whose name is fixed.
    void paintLabelName (juce::Graphics& g, const LabelRow& r)
    {
        const bool mix = r.row.kind == RowKind::mix;
        g.setColour (r.channel != nullptr ? juce::Colour (r.channel->colour) : (mix ? colour::sage : colour::brass));
        g.fillRoundedRectangle (2.0f, (float) r.y + 5.0f, 4.0f, 16.0f, 2.0f);
        g.setColour (colour::text);
        g.setFont (halvoui::font (FontKind::medium, 12.5f));
        g.drawFittedText (r.channel != nullptr ? r.channel->name : (r.row.kind == RowKind::main ? juce::String ("Main L/R") : r.bus->name),
                          14, r.y, 146, 26, juce::Justification::centredLeft, 1);
    }

    // At or below 0.003 the dot is plain grey. Above that its opacity grows with the level: 0.1
    // gives 0.75, and from about 0.16 it is fully green. The added 0.35 keeps quiet signals
    // visible.
    void paintSignalDot (juce::Graphics& g, const LabelRow& r, float level)
    {
        g.setColour (level > 0.003f ? colour::green.withAlpha (juce::jlimit (0.35f, 1.0f, level * 4.0f + 0.35f)) : colour::line2);
        g.fillEllipse (173.0f, (float) r.y + 9.0f, 8.0f, 8.0f);
    }

    // Sets no font, so the label uses whichever one the caller last put on g.
    void paintPill (juce::Graphics& g, juce::Rectangle<float> pill, juce::Colour fill, juce::Colour text, const juce::String& label)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (pill, 4.0f);
        g.setColour (text);
        g.drawText (label, pill, juce::Justification::centred, false);
    }

    /** Mono or stereo for a channel or an output; what Main or a mix hears by default on inputs. */
    void paintWidthPill (juce::Graphics& g, const LabelRow& r)
    {
        const auto pill = juce::Rectangle<float> (188.0f, (float) r.y + 4.0f, 60.0f, 18.0f);
        g.setFont (halvoui::font (FontKind::semiBold, 11.0f));
        if (r.channel != nullptr)
        {
            // The two tabs ask different things: on outputs whether the channel's way out is
            // stereo, on inputs whether the channel itself is.
            const bool stereo = r.outputs ? patch::isStereoOut (*r.channel) : r.channel->stereo.load();
            paintPill (g, pill, colour::raised, stereo ? colour::brassHi : colour::text2, stereo ? "Stereo" : "Mono");
        }
        else if (! r.outputs)
        {
            // The pill is lit while the bus still has its default input, and turns plain once the
            // stored number is anything else.
            const bool lit = r.bus->input.load() == storedNumber (BusInput::sends);
            paintPill (g, pill, lit ? colour::green.withAlpha ((juce::uint8) 0xd9) : colour::raised, lit ? colour::bg0 : colour::text2,
                       r.row.kind == RowKind::main ? "Channels" : "Sends");
        }
        else
        {
            paintPill (g, pill, colour::well, colour::text2, patch::isPairBusRow (r.engine, r.row) ? "Stereo" : "Mono");
        }
    }

    /** Before or after the fader on outputs; the channel's number on inputs. */
    void paintWhenOrNumber (juce::Graphics& g, const LabelRow& r)
    {
        // The pill here relies on the semi-bold font that paintWidthPill left on g, so that helper
        // has to run first for the same row.
        if (r.outputs)
        {
            const auto when = juce::Rectangle<float> (258.0f, (float) r.y + 4.0f, 60.0f, 18.0f);
            // Channels and mixes each have their own before/after flag. Main has none to show and
            // gets a dash.
            const juce::String text = r.channel != nullptr ? (r.channel->directOutPre.load() ? "Before" : "After")
                                    : (r.row.kind == RowKind::mix ? (r.bus->preFader.load() ? "Before" : "After") : "-");
            paintPill (g, when, r.row.kind == RowKind::main ? colour::well : colour::raised, colour::text2, text);
        }
        else if (r.channel != nullptr)
        {
            g.setColour (colour::text3);
            g.setFont (halvoui::font (FontKind::medium, 11.0f));
            // Indices start at 0 and the numbers shown at 1, so index 0 reads "1". Main and the
            // mixes get no number on inputs.
            g.drawText (juce::String (r.row.index + 1), 258, r.y, 34, 26, juce::Justification::centred, false);
        }
    }

    // x0 is the left edge of the NONE column, which depends on the tab. The corner pane's heading
    // uses the same x and the same 56 px width, so heading and cells line up.
    void paintNoneCell (juce::Graphics& g, const LabelRow& r, int x0, bool none)
    {
        const auto noneArea = juce::Rectangle<int> (x0, r.y, 56, 26);
        if (none)
        {
            // A channel patched to nothing gets a quiet grey, while Main or a mix patched to
            // nothing stands out in amber.
            g.setColour (r.channel != nullptr ? colour::text3.withAlpha ((juce::uint8) 0x40) : colour::amber.withAlpha ((juce::uint8) 0xd9));
            g.fillRoundedRectangle ((float) x0 + 6.0f, (float) r.y + 4.0f, 44.0f, 18.0f, 4.0f);
            g.setColour (r.channel != nullptr ? colour::text2 : colour::bg0);
            g.setFont (halvoui::font (FontKind::semiBold, 10.5f));
            g.drawText ("NONE", noneArea, juce::Justification::centred, false);
        }
        else
        {
            g.setColour (colour::line2);
            g.setFont (halvoui::font (FontKind::regular, 10.5f));
            g.drawText ("-", noneArea, juce::Justification::centred, false);
        }
    }
} // namespace

// Follows the grid's rows with the same heights, so each label stays beside its boxes. `top` is in
// the grid and `y` in the pane: with the grid scrolled by 100, a row at 104 is painted at 4.
void AudioIOPanel::Pane::paintRowLabels (juce::Graphics& g)
{
    auto& engine = grid.engine;
    const auto tab = grid.tab();
    const bool outputs = tab == Tab::outputs;
    int top = 0;
    for (const auto& row : grid.rows)
    {
        const int h = patch::heightOf (row);
        const int y = top - grid.viewPosition.y;
        top += h;
        // Skips rows wholly out of view as well as those gone from the engine. `top` has already
        // moved on, so a skipped row still takes its space. Separators are not put to rowExists,
        // as their heading must still be painted.
        if (y + h < 0 || y > getHeight() || (row.kind != RowKind::separator && ! patch::rowExists (engine, row)))
            continue;
        if (row.kind == RowKind::separator)
        {
            paintMixesHeading (g, y, outputs);
            continue;
        }

        paintRowBand (g, grid, row, y, getWidth());
        const Channel* channel = row.kind == RowKind::channel ? engine.channels[(size_t) row.index].get() : nullptr;
        const Bus* bus = row.kind == RowKind::main ? &engine.mainBus
                       : (row.kind == RowKind::mix ? engine.auxBuses[(size_t) row.index].get() : nullptr);
        const LabelRow r { engine, row, channel, bus, y, outputs };
        paintLabelName (g, r);
        // Dots belong to the inputs tab only, the one on which the panel's tick() keeps the levels
        // up to date.
        if (channel != nullptr && ! outputs)
            paintSignalDot (g, r, grid.levels[(size_t) row.index]);
        // Keep this before paintWhenOrNumber, which uses the font set here on outputs.
        paintWidthPill (g, r);
        paintWhenOrNumber (g, r);
        paintNoneCell (g, r, patch::noneColumnX (tab), patch::isNone (engine, row, tab));
    }

    g.setColour (colour::line);
    g.fillRect (getWidth() - 1, 0, 1, getHeight());
}

// Follows the grid sideways only: column 10 starts at 340, so with the view scrolled by 100 its
// number is painted at 240. Columns wholly out of view are skipped.
void AudioIOPanel::Pane::paintColumnNumbers (juce::Graphics& g)
{
    const bool outputs = grid.showingOutputs;
    const int count = grid.columns();
    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::displaySemiBold, 11.0f));
    for (int i = 0; i < count; ++i)
    {
        const int x = i * patch::columnWidth - grid.viewPosition.x;
        if (x + patch::columnWidth < 0 || x > getWidth())
            continue;
        // The number comes from the engine and not from the column's position, so it is the
        // engine's own numbering that shows.
        const int number = outputs ? grid.engine.getOutputNumber (i) : grid.engine.getInputNumber (i);
        g.drawText (juce::String (number), x, 0, patch::columnWidth, 30, juce::Justification::centred, false);
    }
    g.setColour (colour::line);
    g.fillRect (0, 29, getWidth(), 1);
}

void AudioIOPanel::Pane::paintCorner (juce::Graphics& g)
{
    const bool outputs = grid.showingOutputs;
    const auto font = halvoui::font (FontKind::semiBold, 10.0f);
    g.setColour (colour::text3);
    theme::drawTracked (g, outputs ? "BACK TO THE DESK  " + dot() + "  EACH CHANNEL" : juce::String ("CHANNEL"),
                        { 14.0f, 0.0f, 276.0f, 30.0f }, font, 0.08f, juce::Justification::centredLeft);
    // Only the outputs tab has the before/after column, so only there does it need a heading.
    if (outputs)
        theme::drawTracked (g, "WHEN", { 250.0f, 0.0f, 70.0f, 30.0f }, font, 0.08f, juce::Justification::centred);
    theme::drawTracked (g, "NONE", juce::Rectangle<int> (patch::noneColumnX (grid.tab()), 0, 56, 30).toFloat(), font, 0.08f,
                        juce::Justification::centred);
    // At the same height as the line under the column numbers, so the two read as one across both
    // panes.
    g.setColour (colour::line);
    g.fillRect (0, 29, getWidth(), 1);
    g.fillRect (getWidth() - 1, 0, 1, 30);
}
} // namespace cindral
