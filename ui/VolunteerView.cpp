/*
 * Draws and runs a reduced live screen: the current scene and health, Back and GO, a two-click
 * desk switch and a scrolling grid of channel tiles that mute on click. The view changes no show
 * state itself; clicks go out through callbacks, and the result comes back when the owner passes a
 * new LiveModel to setModel. That method compares the new model with the old one and repaints only
 * what would look different, unless the layout has to change. The grid reads the view's model
 * directly, and the static geometry and meter functions serve drawing, hit testing and comparison
 * alike, so these must stay in step.
 */
#include "ui/VolunteerView.h"

#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <cmath>

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

namespace
{
/** Takes rows off the top of an area, each no taller than what is left. */
struct Rows
{
    // `y` is the top of the next row and `left` the height still free. Their sum never changes, so
    // rows cannot run past the bottom.
    int y, left;

    int take (int height) noexcept
    {
        // Once nothing is left, further rows get height 0 and share the same top.
        const int h = juce::jmin (height, left);
        y += h;
        left -= h;
        return h;
    }
};
} // namespace

//==============================================================================
VolunteerView::Tiles VolunteerView::tilesFor (int width) noexcept
{
    Tiles t;
    // A row of n tiles has n - 1 gaps, so one gap is added to the width before dividing by the
    // pitch. At least one column is kept, which also keeps the later divisions by `columns` from
    // dividing by zero.
    t.columns = juce::jmax (1, (width + tileGap) / tilePitchX);
    // This is the width less the gaps between columns, shared out evenly; three columns give up
    // two gaps. The remainder of the division stays unused at the right.
    t.width = (width + tileGap - tileGap * t.columns) / t.columns;
    return t;
}

juce::Rectangle<int> VolunteerView::tileBounds (int k, int width) noexcept
{
    const auto t = tilesFor (width);
    // Tiles fill row by row: with three columns, tile 4 is in column 1 of row 1, both counted from
    // 0.
    return { (k % t.columns) * (t.width + tileGap), (k / t.columns) * rowPitch, t.width, tileHeight };
}

juce::Rectangle<int> VolunteerView::meterBounds (int k, int width) noexcept
{
    const auto tile = tileBounds (k, width);
    // Must match the strip Grid::paint derives from its inner area: 12 px in from each side, 76 px
    // down and 6 px high. Its meter-only shortcut relies on the repainted area lying inside that
    // strip.
    return { tile.getX() + 12, tile.getY() + 14 + 62, juce::jmax (0, tile.getWidth() - 24), 6 };
}

int VolunteerView::meterPixels (float level, int meterWidth) noexcept
{
    // A level of 0.5 is about -6 dB, which fills 0.9 of the strip: 180 of 200 px. Comparing whole
    // pixels lets setModel ignore level changes too small to show.
    return juce::roundToInt (meterFill (level) * (float) juce::jmax (0, meterWidth));
}

juce::RectangleList<int> VolunteerView::changedAreas (const LiveModel& before, const LiveModel& after, int width)
{
    juce::RectangleList<int> areas;
    const auto& was = before.channels;
    const auto& now = after.channels;
    if (was.size() != now.size())
    {
        // The larger count is used so that tiles which disappear are painted over too.
        const int n = (int) juce::jmax (was.size(), now.size());
        areas.add ({ 0, 0, juce::jmax (0, width), gridHeight (n, width) });
        return areas;
    }

    for (int k = 0; k < (int) now.size(); ++k)
    {
        const auto& a = was[(size_t) k];
        const auto& b = now[(size_t) k];
        // These fields affect more than the meter, so the whole tile is repainted and its meter
        // needs no area of its own.
        if (a.i != b.i || a.mute != b.mute || a.colour != b.colour || a.name != b.name)
        {
            // Tiles do not overlap, so searching for areas to merge would be wasted work.
            areas.addWithoutMerging (tileBounds (k, width));
            continue;
        }

        const auto meter = meterBounds (k, width);
        // The colour is compared as well because a level can cross a colour threshold while its
        // length rounds to the same pixel count.
        if (meterPixels (a.level, meter.getWidth()) != meterPixels (b.level, meter.getWidth())
            || meterColour (a.level, a.mute) != meterColour (b.level, b.mute))
            areas.addWithoutMerging (meter);
    }
    return areas;
}

int VolunteerView::gridHeight (int n, int width) noexcept
{
    const auto t = tilesFor (width);
    // Rounds up to whole rows: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows. An empty grid still
    // gets a height of 1.
    return juce::jmax (1, rowPitch * ((n + t.columns - 1) / t.columns));
}

juce::String VolunteerView::goText (const LiveModel& m)
{
    if (m.nextScene.isNotEmpty())
        return "GO   " + m.nextScene;
    return juce::String ("GO   ") + (m.sceneCount < 1 ? "(no scenes yet)" : "(end of the list)");
}

juce::String VolunteerView::deskText (const LiveModel& m, bool isArmed)
{
    // The armed text announces what the second click will do, while the plain text for
    // desk-through names the present state.
    if (m.deskThrough)
        return isArmed ? "Click again: DESK ONLY (every channel to its own mic)"
                       : "DESK ONLY  (" + m.deskName + ")";
    return isArmed ? "Click again: back through Pondera"
                   : "Back through Pondera  (" + m.deskName + ")";
}

juce::String VolunteerView::sceneText (const LiveModel& m)
{
    if (m.sceneCount < 1)
        return "No scenes yet";
    // sceneIndex counts from 0, so index 2 of 5 shows as "3 of 5".
    return m.sceneName + "   (" + juce::String (m.sceneIndex + 1) + " of " + juce::String (m.sceneCount) + ")";
}

float VolunteerView::meterDb (float level) noexcept
{
    // Written as a negated test so that NaN is caught along with zero and negative levels; none of
    // them reaches the logarithm.
    if (! (level > 0.0f))
        return -90.0f;
    return juce::jmax (-100.0f, 20.0f * std::log10 (level));
}

float VolunteerView::meterFill (float level) noexcept
{
    // Maps -60 dB to an empty meter and 0 dB to a full one. A level of 0.1 is -20 dB, giving 40 /
    // 60, or two thirds.
    return juce::jlimit (0.0f, 1.0f, (meterDb (level) + 60.0f) / 60.0f);
}

juce::Colour VolunteerView::meterColour (float level, bool muted)
{
    const float db = meterDb (level);
    // A level of 0.8 (about -1.9 dB) is red, 0.5 (about -6 dB) amber and 0.25 (just under -12 dB)
    // green.
    const auto c = db > -3.0f ? colour::red : db > -12.0f ? colour::amber : colour::green;
    return muted ? c.withAlpha ((juce::uint8) 0x4c) : c.withAlpha ((juce::uint8) 0xff);
}

//==============================================================================
VolunteerView::VolunteerView()
    : grid (std::make_unique<Grid> (*this))
{
    // Being opaque means JUCE paints nothing behind the view, so `paint` has to cover its whole
    // area.
    setOpaque (true);

    go.getProperties().set (CindralLookAndFeel::primaryButton, true);
    engineer.setTooltip ("Unlock Pondera with the engineer PIN");

    // Each callback is looked up at the click, so the owner may set it after construction or leave
    // it empty.
    go.onClick = [this] { if (onGo) onGo(); };
    back.onClick = [this] { if (onBack) onBack(); };
    engineer.onClick = [this] { if (onUnlock) onUnlock(); };
    desk.onClick = [this] { deskClicked(); };

    viewport.setScrollBarsShown (true, false, false, false);
    // The false keeps ownership with the `grid` pointer; otherwise the viewport would delete the
    // grid as well.
    viewport.setViewedComponent (grid.get(), false);

    for (auto* c : std::initializer_list<juce::Component*> { &back, &go, &desk, &engineer, &viewport })
        addAndMakeVisible (c);

    // Comes after the children are made visible, because it hides the desk button again when the
    // model has no desk.
    apply();
}

VolunteerView::~VolunteerView()
{
    stopTimer();
    // Lets go of the grid before the members are destroyed, so the viewport holds no pointer to it
    // while they go.
    viewport.setViewedComponent (nullptr, false);
}

void VolunteerView::setModel (const LiveModel& newModel)
{
    // All comparisons have to be made before `model` is overwritten below.
    const bool countChanged = newModel.channels.size() != model.channels.size();
    const bool deskChanged = newModel.deskAvailable != model.deskAvailable;
    const bool statusChanged = sceneText (newModel) != sceneText (model) || newModel.healthText != model.healthText
                            || newModel.healthLevel != model.healthLevel;

    // Painting every tile on every refresh cost most of the view's time:
    // only what is drawn differently is painted again.
    const auto changed = changedAreas (model, newModel, grid->getWidth());
    model = newModel;
    // Has to run before resized(), which reads the desk button's visibility to decide whether its
    // row takes up space.
    apply();

    // The grid's height follows the channel count, and the desk row moves
    // the tiles; anything else leaves the layout as it is.
    if (countChanged || deskChanged)
    {
        resized();
        // The grid is repainted explicitly because its size may be unchanged, in which case
        // setSize alone would not redraw its tiles.
        grid->repaint();
        repaint();
        return;
    }

    for (const auto& area : changed)
        grid->repaint (area);
    // Scene text and health are drawn by the view itself, not by child components, so their strip
    // has to be marked by hand.
    if (statusChanged)
        repaint (status.getUnion (health).getIntersection (getLocalBounds()));
}

void VolunteerView::apply()
{
    const auto goLabel = goText (model);
    if (go.getButtonText() != goLabel)
        go.setButtonText (goLabel);  // repaints only on a change

    const bool scenes = model.sceneCount >= 1;
    go.setEnabled (scenes);
    back.setEnabled (scenes);

    desk.setVisible (model.deskAvailable);
    const auto deskLabel = deskText (model, armed);
    if (desk.getButtonText() != deskLabel)
        desk.setButtonText (deskLabel);

    const auto fill = halvoui::skin (juce::Colour (model.deskThrough ? 0xff3a1d1fu : 0xff18321fu));
    const auto ink = halvoui::skin (juce::Colour (model.deskThrough ? 0xffffd9dau : 0xffd6f5e0u));
    desk.setColour (juce::TextButton::buttonColourId, fill);
    // Both text colours are set, so the ink is the same whichever toggle state the button is drawn
    // in.
    desk.setColour (juce::TextButton::textColourOffId, ink);
    desk.setColour (juce::TextButton::textColourOnId, ink);
}

void VolunteerView::deskClicked()
{
    // The first click only arms the button and changes its text. A second click within armMs
    // carries the switch out; after that the timer disarms it and the next click counts as a first
    // one.
    if (! armed)
    {
        armed = true;
        startTimer (armMs);
        apply();
        return;
    }

    // Disarmed and relabelled before the callback, so if onDesk leads back to setModel the button
    // is already in its resting state.
    armed = false;
    stopTimer();
    apply();
    if (onDesk)
        onDesk (! model.deskThrough);
}

void VolunteerView::timerCallback()
{
    armExpired();
}

void VolunteerView::armExpired()
{
    // A juce::Timer repeats until stopped, so this makes it fire once.
    stopTimer();
    armed = false;
    apply();
}

//==============================================================================
void VolunteerView::resized()
{
    ++layouts;
    const int w = getWidth();
    const int wc = juce::jmax (0, w - 48);
    // With the desk row shown and enough height, the rows start at 16 (header), 70 (status), 112
    // (Back and GO), 200 (desk) and 296 (grid). In a view 800 px high the grid then gets 488 px
    // and ends 16 px above the bottom.
    Rows rows { 16, juce::jmax (0, getHeight() - 32) };

    // The rectangle takes rows.y first and its height afterwards, because take() moves rows.y on
    // to the next row.
    header = { 24, rows.y, wc, 0 };
    header.setHeight (rows.take (44));
    // The right edge is wc - 106 + 130 = wc + 24, level with the right margin.
    engineer.setBounds (wc - 106, 20, 130, juce::jmax (0, header.getHeight() - 8));

    rows.take (10);
    status = { 24, rows.y, wc, 0 };
    status.setHeight (rows.take (34));
    // The right half takes the odd pixel, so the two halves always add up to wc.
    health = { 24 + wc / 2, status.getY(), wc - wc / 2, status.getHeight() };

    rows.take (8);
    const int rowTop = rows.y;
    const int rowH = rows.take (78);
    // A quarter of the width, but at least 140 px unless the view is narrower still. With wc at
    // 1000, Back gets 250 and GO 740; at 400 they get 140 and 250.
    const int backW = juce::jmin (juce::jmax (140, wc / 4), wc);
    back.setBounds (24, rowTop, backW, rowH);
    go.setBounds (24 + backW + 10, rowTop, juce::jmax (0, wc - backW - 10), rowH);

    rows.take (10);
    if (desk.isVisible())
    {
        // Saved first, since C++ does not fix the order in which arguments are evaluated and
        // take() changes rows.y.
        const int top = rows.y;
        desk.setBounds (24, top, wc, rows.take (58));
        rows.take (16);
    }

    // Keeps room for the channels caption, which `paint` places 22 px above the viewport.
    rows.take (22);
    viewport.setBounds (24, rows.y, wc, rows.left);

    // The scroll bar's width is set aside even when no bar shows, so the tile width does not
    // depend on the grid's height and tiles do not shift when the bar appears.
    const int gw = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    grid->setSize (gw, gridHeight ((int) model.channels.size(), gw));
}

void VolunteerView::paint (juce::Graphics& g)
{
    g.fillAll (colour::panel);
    const int wc = juce::jmax (0, getWidth() - 48);

    const auto semi11 = halvoui::font (FontKind::semiBold, 11.0f);
    g.setColour (colour::brass);
    theme::drawTracked (g, "VOLUNTEER MODE", header.withHeight (juce::jmin (20, header.getHeight())).toFloat(),
                        semi11, 0.14f, juce::Justification::centredLeft);
    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::regular, 13.0f));
    const auto below = header.withTrimmedTop (juce::jmin (20, header.getHeight()));
    // The 140 px kept free are the engineer button's 130 and a 10 px gap.
    g.drawText ("Scenes, mutes and Desk only. Routing, plugins and settings are locked.",
                below.withWidth (wc > 140 ? wc - 140 : 0), juce::Justification::centredLeft, true);

    // drawTracked takes the colour from the context.
    g.setColour (colour::text3);
    // Keeps the caption out of the health half when the view is very narrow.
    const int leftHalf = health.getX() - status.getX();
    theme::drawTracked (g, "SCENE", status.withWidth (juce::jmin (64, leftHalf)).toFloat(), semi11, 0.14f,
                        juce::Justification::centredLeft);

    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 18.0f));
    const int sceneX = status.getX() + 64;
    g.drawText (sceneText (model), juce::Rectangle<int> (sceneX, status.getY(), juce::jmax (0, health.getX() - 10 - sceneX), status.getHeight()),
                juce::Justification::centredLeft, true);

    // A level other than "bad" or "warn", an empty one included, shows green.
    const auto dotColour = model.healthLevel == "bad" ? colour::red : model.healthLevel == "warn" ? colour::amber : colour::green;
    g.setColour (dotColour);
    const auto dotArea = health.withWidth (juce::jmin (14, health.getWidth())).toFloat();
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (dotArea.getCentre()));
    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::regular, 13.0f));
    g.drawText (model.healthText, health.withTrimmedLeft (juce::jmin (22, health.getWidth())), juce::Justification::centredLeft, true);

    g.setColour (colour::text3);
    // The literal holds bytes beyond ASCII, which a juce::String must be told to read as UTF-8.
    theme::drawTracked (g, juce::String::fromUTF8 ("CHANNELS  \xc2\xb7  CLICK TO MUTE"),
                        juce::Rectangle<int> (viewport.getX(), viewport.getY() - 22, viewport.getWidth(), 16).toFloat(),
                        semi11, 0.14f, juce::Justification::centredLeft);
}

//==============================================================================
namespace
{
/** The top 5 px of a tile's rounded shape (corner 12) as one path, instead
    of clipping to the whole rounded shape for every tile on every refresh. */
juce::Path topBar (juce::Rectangle<float> tile)
{
    constexpr float radius = 12.0f, height = 5.0f;
    // The angle at which the corner's circle has dropped 5 px: acos (7 / 12), about 54 degrees.
    // The sine then places the path's start about 2.25 px in from the tile's left edge.
    const float theta = std::acos ((radius - height) / radius);
    const float x = tile.getX(), y = tile.getY(), right = tile.getRight();

    juce::Path p;
    p.startNewSubPath (x + radius - radius * std::sin (theta), y + height);
    // JUCE measures arc angles clockwise from the top, so -theta to 0 climbs the left corner and 0
    // to theta descends the right one. Closing the path draws the flat lower edge.
    p.addCentredArc (x + radius, y + radius, radius, radius, 0.0f, -theta, 0.0f);
    p.lineTo (right - radius, y);
    p.addCentredArc (right - radius, y + radius, radius, radius, 0.0f, 0.0f, theta);
    p.closeSubPath();
    return p;
}
} // namespace

namespace
{
void paintMeter (juce::Graphics& g, juce::Rectangle<float> meter, const LiveModel::Channel& c)
{
    g.setColour (halvoui::skin (juce::Colour (0xff0c0d10u)));
    g.fillRoundedRectangle (meter, 3.0f);
    // Uses the same pixel count that changedAreas compares, so a change of drawn length always has
    // a matching repaint. At 0 px only the dark track is drawn.
    if (const int filled = VolunteerView::meterPixels (c.level, (int) meter.getWidth()); filled > 0)
    {
        g.setColour (VolunteerView::meterColour (c.level, c.mute));
        g.fillRoundedRectangle (meter.withWidth ((float) filled), 3.0f);
    }
}
} // namespace

VolunteerView::Grid::Grid (VolunteerView& owner) : view (owner)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void VolunteerView::Grid::mouseUp (const juce::MouseEvent& e)
{
    // A click in a gap between tiles matches no rectangle and does nothing.
    const auto p = e.getPosition();
    const auto& channels = view.model.channels;
    for (int k = 0; k < (int) channels.size(); ++k)
    {
        if (tileBounds (k, getWidth()).contains (p))
        {
            if (view.onMute)
                view.onMute (channels[(size_t) k].i, ! channels[(size_t) k].mute);
            // Leaves at once, since the callback may lead to setModel, which replaces the list
            // this loop walks through.
            return;
        }
    }
}

void VolunteerView::Grid::paint (juce::Graphics& g)
{
    const auto& channels = view.model.channels;
    const int w = getWidth();
    const auto clip = g.getClipBounds();

    for (int k = 0; k < (int) channels.size(); ++k)
    {
        const auto tile = tileBounds (k, w);
        // The cheap test against the clip's bounding box comes first. The second asks the real
        // region, which may consist of scattered strips with this tile between them.
        if (! tile.intersects (clip) || ! g.clipRegionIntersects (tile))
            continue;

        // A refresh's region is many small areas (the meters that moved):
        // clipped to the one tile, each drawing below meets one rectangle
        // of it instead of all of them, and skips what lies outside.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (tile);
        const auto& c = channels[(size_t) k];
        const auto r = tile.toFloat();
        const int t = tile.getWidth();

        const juce::Rectangle<int> inner (tile.getX() + 12, tile.getY() + 14, juce::jmax (0, t - 24), 68);
        const auto meter = inner.withTrimmedTop (62).toFloat();
        const auto tint = colour::raised.overlaidWith (c.colour.withAlpha ((juce::uint8) 0x17));
        // True when the clip, now limited to this tile, lies wholly within the meter strip, as it
        // does after a refresh in which only the level moved.
        if (meter.toNearestInt().contains (g.getClipBounds()))
        {
            // Only the meter strip is to be painted: the tile's fill under
            // its rounded ends (a plain rectangle this far inside), then the meter.
            g.setColour (tint);
            g.fillRect (meter);
            paintMeter (g, meter, c);
            continue;
        }

        // The channel's tint over the raised colour, blended once: one fill
        // instead of two for every tile on every refresh.
        g.setColour (tint);
        g.fillRoundedRectangle (r, 12.0f);

        // The half-pixel inset keeps the 1 px line sharp and inside the tile.
        const auto outline = juce::Rectangle<float> (r.getX() + 0.5f, r.getY() + 0.5f, (float) t - 1.0f, 91.0f);
        if (c.mute)
        {
            g.setColour (colour::red.withAlpha ((juce::uint8) 0xb2));
            g.drawRoundedRectangle (outline, 12.0f, 1.5f);
        }
        else
        {
            g.setColour (halvoui::skin (juce::Colours::white).withAlpha ((juce::uint8) 0x0f));
            g.drawRoundedRectangle (outline, 12.0f, 1.0f);
        }

        g.setColour (c.colour);
        // Drawn after the outline, so the channel's colour covers it along the top edge.
        g.fillPath (topBar (r));

        auto numberRow = inner.withHeight (16);
        g.setColour (colour::text3);
        g.setFont (halvoui::font (FontKind::semiBold, 12.0f));
        g.drawText (juce::String (c.i + 1), numberRow, juce::Justification::centredLeft, false);
        if (c.mute)
        {
            // removeFromRight also shortens numberRow, which is harmless because the number has
            // already been drawn.
            const auto badge = numberRow.removeFromRight (juce::jmin (44, numberRow.getWidth())).toFloat();
            g.setColour (colour::red);
            g.fillRoundedRectangle (badge, 4.0f);
            g.setColour (juce::Colours::white);
            g.setFont (halvoui::font (FontKind::semiBold, 11.0f));
            g.drawText ("MUTE", badge, juce::Justification::centred, false);
        }

        g.setColour (c.mute ? colour::text2 : colour::text);
        g.setFont (halvoui::font (FontKind::semiBold, 16.0f));
        // The name takes the 26 px below the number row, ending 20 px above the meter, and is cut
        // with an ellipsis if too long.
        g.drawText (c.name, inner.withTrimmedTop (16).withHeight (26), juce::Justification::centredLeft, true);

        paintMeter (g, meter, c);
    }
}
} // namespace cindral
