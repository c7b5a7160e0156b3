// The start page's painting: backdrop, header, the two cards and the recent row.

#include "ui/WelcomeView.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/ReduceMotion.h"
#include "ui/Theme.h"
#include "ui/welcome/WelcomeText.h"

#include <cmath>

namespace cindral
{
namespace
{
    namespace c = halvoui::colours;
    using halvoui::FontKind;

    juce::Font fontOf (FontKind kind, float height) { return halvoui::font (kind, height); }

    juce::Colour alphaOf (juce::Colour colour, double a)
    {
        return colour.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0, 1.0, a) * 255.0));
    }

    // Reads the bytes as UTF-8, which the separator's "\xc2\xb7" (a middle dot) needs;
    // juce::String's plain char constructor is meant for ASCII.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    /** An outline one pixel wide inside `r`. */
    void outline (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        // A stroke is centred on its path, so the path runs half a pixel inside the edge: for a
        // rectangle from 10 to 50 it goes from 10.5 to 49.5 and the line fills whole pixels.
        auto inner = r.translated (0.5f, 0.5f);
        inner.setSize (juce::jmax (0.0f, r.getWidth() - 1), juce::jmax (0.0f, r.getHeight() - 1));
        g.drawRoundedRectangle (inner, corner, 1.0f);
    }

    // Without `ellipsis`, text that doesn't fit is not shortened with dots, so callers that
    // measure a string add a few pixels to its width.
    void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> r, juce::Font f, juce::Colour colour,
               juce::Justification j = juce::Justification::centredLeft, bool ellipsis = false)
    {
        g.setFont (f);
        g.setColour (colour);
        g.drawText (s, r, j, ellipsis);
    }

    float widthOf (const juce::Font& f, const juce::String& s) { return f.getStringWidthFloat (s); }

    /** Runs `draw` only when the clip reaches `area`, and then clipped to it.
        The software renderer fills every shape through a table as tall as
        the clip's bounds and cuts it against every rectangle of the clip: a
        frame that repaints a few small spots would otherwise pay for the
        whole page with each shape. `area` must hold all that `draw` draws. */
    template <typename Draw>
    void within (juce::Graphics& g, juce::Rectangle<float> area, Draw&& draw)
    {
        // Rounded outward, so pixels partly covered at the edges of `area` stay inside the clip.
        const auto r = area.getSmallestIntegerContainer();
        if (! g.clipRegionIntersects (r))
            return;
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (r);
        draw();
    }

    /** A tile's waveform colours, by the tile's place. */
    juce::Colour tileColour (int i)
    {
        // The fifth tile starts again with the first colour. The index must not be negative, or it
        // would fall to the default.
        switch (i % 4)
        {
            case 0: return c::gold;
            case 1: return c::halvo;
            case 2: return c::warn;
            default: return juce::Colour (0xff8a9bd6);
        }
    }
} // namespace

void WelcomeView::paint (juce::Graphics& g)
{
    // With reduced motion the time is pinned to 4 s: the motes and embers stand still, and the
    // backdrop finds its composite already drawn for that time.
    const float t = halvoui::reduceMotion() ? 4.0f : phase;
    // The backdrop covers the whole view, so it has to come before everything else.
    backdrop.paint (g, getWidth(), getHeight(), t);
    paintHeader (g);
    paintCards (g);
}

// Paints the top row and then the three greeting lines, each through within() so that a small
// repaint skips the others. The greeting lines move during the intro, and their clip areas are
// computed from the same shifted y as the text.
void WelcomeView::paintHeader (juce::Graphics& g)
{
    const float W = (float) getWidth();
    const auto brandFont = fontOf (FontKind::semiBold, 15.5f);
    const float brandW = widthOf (brandFont, "Pondera");

    // The top row: mark, brand, version chip and "Learn" (all within y 22-54).
    within (g, { 0, 14, W, 48 }, [&] {
        juce::Path mark;
        // Each stroke is x, top and bottom. The five are 4 pixels apart and share the middle line
        // y = 37.
        const float strokes[5][3] { { 36, 35, 39 }, { 40, 31, 43 }, { 44, 28, 46 }, { 48, 32, 42 }, { 52, 35, 39 } };
        for (const auto& s : strokes)
        {
            mark.startNewSubPath (s[0], s[1]);
            mark.lineTo (s[0], s[2]);
        }
        g.setColour (c::gold);
        g.strokePath (mark, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        text (g, "Pondera", { 64, 23, brandW + 4, 28 }, brandFont, c::text);

        if (versionText.isNotEmpty())
        {
            const auto chipFont = fontOf (FontKind::regular, 11.0f);
            // The chip starts 10 pixels after the brand and leaves 8 on each side of its text: a
            // brand 60 wide and a version 30 wide give x = 134 and cw = 46.
            const float x = 64 + brandW + 10, cw = widthOf (chipFont, versionText) + 16;
            g.setColour (c::text.withAlpha ((juce::uint8) 0x24));
            g.drawRoundedRectangle ({ x + 0.5f, 27.5f, cw - 1, 19 }, 10.0f, 1.0f);
            text (g, versionText, { x, 27, cw, 20 }, chipFont, c::text2, juce::Justification::centred);
        }

        const bool learnHover = hover == "learn";
        if (learnHover)
        {
            g.setColour (c::text.withAlpha ((juce::uint8) 0x14));
            g.fillRoundedRectangle (learnArea, 8.0f);
        }
        g.setColour (learnHover ? c::gold.withAlpha ((juce::uint8) 0x80) : c::bg4);
        outline (g, learnArea, 8.0f);
        text (g, "Learn", learnArea, fontOf (FontKind::regular, 13.0f), c::text2, juce::Justification::centred);
    });

    // Each line of the greeting, with room for its glyphs' overhang.
    const float a0 = introValue (0.0), a1 = introValue (0.1), a2 = introValue (0.2);
    const float dateY = top + 14 * (1 - a0);
    within (g, { 0, dateY - 8, W, 32 }, [&] {
        g.setColour (alphaOf (c::gold, a0));
        theme::drawTracked (g, welcome::dateLine (wallClock()), { 0, dateY, W, 16 },
                            fontOf (FontKind::semiBold, 11.5f), 0.14f, juce::Justification::centred);
    });

    const float y = top + 28 + 14 * (1 - a1);
    within (g, { 0, y - 10, W, 70 }, [&] {
        const auto greetFont = fontOf (FontKind::semiBold, 40.0f);
        const juce::String word = hasLast ? "Welcome back" : "Welcome";
        const bool named = greetName.isNotEmpty();
        const float hw = widthOf (greetFont, word);
        const float nw = named ? widthOf (greetFont, ", " + greetName) : 0.0f;
        // Greeting and name are centred as one piece although they are drawn apart in different
        // colours. With W = 1000, hw = 250 and nw = 150 the greeting starts at 300.
        const float x = (W - hw - nw) / 2;
        text (g, word, { x, y, hw + 2, 50 }, greetFont, alphaOf (c::text, a1));
        if (named)
        {
            const float pw = widthOf (greetFont, ", ");
            // Three faint copies, each shifted a little to the right, give the name a soft glow.
            // They come first so that the sharp name covers them.
            for (float dx : { 1.8f, 1.2f, 0.6f })
                text (g, greetName, { x + hw + pw + dx, y, nw + 4, 50 }, greetFont, alphaOf (c::gold, 0.06 * a1));
            // The comma keeps the greeting's colour. The blank after it is never drawn; it is part
            // of pw, which places the name.
            text (g, ",", { x + hw, y, 20, 50 }, greetFont, alphaOf (c::text, a1));
            text (g, greetName, { x + hw + pw, y, nw + 4, 50 }, greetFont, alphaOf (c::goldLight, a1));
        }
    });

    const float subY = top + 82 + 14 * (1 - a2);
    within (g, { 0, subY - 8, W, 38 }, [&] {
        text (g, "Set up your sound card, then pick the session for today.", { 0, subY, W, 22 },
              fontOf (FontKind::regular, 15.0f), alphaOf (c::text2, a2), juce::Justification::centred);
    });
}

// Draws both cards and the recent row as one group that fades and slides in together. The saved
// state takes the slide's transform back off afterwards.
void WelcomeView::paintCards (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    const float a = introValue (0.3);
    const bool fading = a < 1.0f; // a layer costs a whole-card copy: only while the intro runs
    // The layer fades the finished picture as a whole; fading each shape alone would let the card
    // show through what lies on it. Begin and end must stay paired, so both test the same
    // `fading`.
    if (fading)
        g.beginTransparencyLayer (a);
    // Moves drawing and the clip tests in within() alike, so the areas below need no correction.
    // At a = 0.25 the cards sit 12 pixels low.
    g.addTransform (juce::AffineTransform::translation (0.0f, 16.0f * (1.0f - a)));
    within (g, audioCard.expanded (2), [&] { paintAudioCard (g); });
    within (g, sessionCard.expanded (2), [&] { paintSessionCard (g); });
    if (showRecent)
    {
        auto row = recentLabelArea;
        // A hovered tile is drawn higher than its layout place, so each area gains 8 pixels at the
        // top besides the 2 pixel margin: a tile from 500 to 600 claims 490 to 602.
        for (const auto& tile : tiles)
            row = row.getUnion (tile.withTop (tile.getY() - 8).expanded (2));
        within (g, row, [&] { paintRecent (g); });
    }
    if (fading)
        g.endTransparencyLayer();
}

// Paints from the card's background upwards: badge, title and status, labels, channel meters, and
// last the latency line. The combo boxes are separate components; here they just lend their bounds
// to the labels.
void WelcomeView::paintAudioCard (juce::Graphics& g)
{
    const auto card = audioCard;
    const float ix = card.getX() + 18, iy = card.getY() + 18, iw = juce::jmax (0.0f, card.getWidth() - 36);
    const bool ready = audio.problem.isEmpty() && audio.current.isNotEmpty();

    g.setColour (c::bg1);
    g.fillRoundedRectangle (card, 14.0f);
    // The border is stricter than the status text: at 5 ms a working device still reads "Ready",
    // but the border has the warning colour.
    g.setColour (ready && audio.latencyMs < 4.0 ? c::goldDark.withAlpha ((juce::uint8) 0x73) : c::warn.withAlpha ((juce::uint8) 0xcc));
    outline (g, card, 14.0f);

    const float badge = juce::jmin (26.0f, iw);
    g.setColour (c::gold);
    g.fillEllipse (ix, iy, badge, badge);
    text (g, "1", { ix, iy, badge, badge }, fontOf (FontKind::semiBold, 12.5f), c::ink, juce::Justification::centred);

    // A missing device wins over a reported problem; "Needs attention" means there is a device and
    // a problem with it.
    const juce::String status = ready ? "Ready" : audio.current.isEmpty() ? "No audio device" : "Needs attention";
    const auto statusColour = ready ? c::halvo : c::warn;
    const auto statusFont = fontOf (FontKind::medium, 12.5f);
    // The width is handed out in order: badge, gap, status, and the title gets the rest. From iw =
    // 300 and a status text of 40, the status group takes 58 and the title 206. Each jmin keeps a
    // narrow card from going negative.
    float space = iw - badge;
    const float gap = juce::jmin (space, 10.0f);
    space -= gap;
    const float groupW = juce::jmin (space, widthOf (statusFont, status) + 18);
    const float titleX = ix + badge + gap, groupX = titleX + space - groupW;
    text (g, "Audio setup", { titleX, iy, space - groupW, 26 }, fontOf (FontKind::semiBold, 16.0f), c::text);
    // The first 16 pixels of the group belong to the dot and its ring.
    text (g, status, { groupX + 16, iy, juce::jmax (0.0f, groupW - 16), 26 }, statusFont, statusColour);
    // The ring grows from 8 to 18 pixels while it fades out, once in 2 seconds. With reduced
    // motion it stays at 8, exactly hidden by the dot drawn over it.
    const float v = halvoui::reduceMotion() ? 0.0f : (float) (std::fmod (secondsSincePulse(), 2.0) / 2.0);
    const float ring = 8 + 10 * v;
    g.setColour (alphaOf (statusColour, 0.35 * (1 - v)));
    g.fillEllipse (groupX + 4 - ring / 2, iy + 13 - ring / 2, ring, ring);
    g.setColour (statusColour);
    g.fillEllipse (groupX + 4 - 4, iy + 13 - 4, 8, 8);

    const auto labelFont = fontOf (FontKind::medium, 11.0f);
    const std::pair<juce::ComboBox*, const char*> labels[] { { &deviceBox, "Audio device" }, { &rateBox, "Sample rate" }, { &bufferBox, "Buffer" } };
    for (const auto& [box, label] : labels)
    {
        const auto b = box->getBounds().toFloat();
        text (g, label, { b.getX(), b.getY() - 17, b.getWidth(), 14 }, labelFont, c::text3);
    }
    text (g, "How are you using Pondera?", usageLabelArea, fontOf (FontKind::semiBold, 12.0f), c::text2);

    // Channel meters.
    const auto m = meterArea;
    const float labelW = juce::jmin (m.getWidth(), 128.0f);
    text (g, "Channels with sound", { m.getX(), m.getY(), labelW, juce::jmin (m.getHeight(), 18.0f) },
          fontOf (FontKind::regular, 12.0f), c::text2);
    // Read once, so that the count and the bars judge the same moment.
    const double nowMs = clockMs();
    const int total = levels.size();
    text (g, juce::String (welcome::channelsWithSound (lastSound, nowMs)) + " of " + juce::String (total),
          { m.getX(), m.getY() + 18, labelW, m.getHeight() - 18 }, fontOf (FontKind::semiBold, 14.5f), c::text);
    // At most 32 bars are drawn, while the text above still gives the full total.
    const int n = juce::jmin (total, 32);
    if (n > 0)
    {
        // n bars have n - 1 gaps of 3 pixels between them: 420 wide with 32 bars leaves (420 - 128
        // - 93) / 32, about 6.2 each. The test for n > 0 also guards this division.
        const float x0 = m.getX() + labelW, barW = (m.getWidth() - labelW - 3.0f * (n - 1)) / n;
        for (int i = 0; i < n; ++i)
        {
            const juce::Rectangle<float> bar (x0 + i * (barW + 3), m.getY(), barW, m.getHeight());
            g.setColour (c::bg3);
            g.fillRoundedRectangle (bar, 2.0f);
            const float p = welcome::levelPosition (levels[i]);
            // lastSound may be shorter than levels; a channel without an entry counts as never
            // heard.
            const double heard = i < lastSound.size() ? lastSound[i] : 0.0;
            if (p > 0.0f)
            {
                // A very quiet signal still shows 2 pixels: p = 0.01 in a 40 pixel meter would be
                // 0.4.
                const float h = juce::jmax (p * m.getHeight(), 2.0f);
                g.setColour (p > 0.94f ? c::rec : p > 0.8f ? c::warn : c::halvo);
                g.fillRoundedRectangle (bar.withTop (bar.getBottom() - h), 1.0f);
            }
            else if (heard > 0.0 && nowMs - heard < 1500.0)
            {
                // Silent now but heard within the last 1.5 s: a dim stub. The limit matches
                // channelsWithSound(), so a channel with a stub is also in the count.
                g.setColour (c::halvo.withAlpha ((juce::uint8) 0x66));
                g.fillRoundedRectangle (bar.withTop (bar.getBottom() - 2), 1.0f);
            }
        }
    }

    // The latency line.
    if (! g.clipRegionIntersects (latencyArea.getSmallestIntegerContainer()))
        return;
    const auto line = latencyLine (audio, latencyArea.getWidth());
    line.draw (g, latencyArea);
}

// Builds either the problem text or the measured latency with its verdict. Word wrap is off, so
// the line breaks just where a newline is put in.
juce::AttributedString WelcomeView::latencyLine (const Audio& audio, float width)
{
    juce::AttributedString line;
    line.setWordWrap (juce::AttributedString::none);
    line.setJustification (juce::Justification::centredLeft);
    if (audio.problem.isNotEmpty() || audio.current.isEmpty())
    {
        auto problem = audio.problem.isEmpty() ? juce::String ("choose a device") : audio.problem;
        // Capitalises the first letter, so "choose a device" is shown as "Choose a device".
        problem = problem.substring (0, 1).toUpperCase() + problem.substring (1);
        line.append (problem, fontOf (FontKind::medium, 12.5f), c::warn);
        return line;
    }

    const auto grade = welcome::gradeLatency (audio.latencyMs);
    const auto small = fontOf (FontKind::regular, 12.5f);
    const auto figureFont = fontOf (FontKind::semiBold, 14.0f);
    // Rounded for display only. The grade uses the exact value, so 3.96 reads "4.0 ms" and still
    // gets the best grade.
    const auto figure = juce::String (audio.latencyMs, 1) + " ms";
    const auto separator = utf8 (" \xc2\xb7 ");
    // Measures the pieces in the fonts they are drawn with. If they need 210 pixels and 200 are
    // there, the verdict goes on a second line without the separator.
    const float oneLine = small.getStringWidthFloat ("Latency " + separator + grade.verdict)
                          + figureFont.getStringWidthFloat (figure);
    line.append ("Latency ", small, c::text2);
    line.append (figure, figureFont, grade.level == 0 ? c::halvo : grade.level == 1 ? c::warn : c::rec);
    // Cut off, the verdict would lose the very word that matters.
    line.append (oneLine <= width ? separator + grade.verdict : "\n" + grade.verdict, small, c::text2);
    return line;
}

// Paints the card, its badge and title, and the inner box, whose three texts all switch on hasLast
// together.
void WelcomeView::paintSessionCard (juce::Graphics& g)
{
    const auto card = sessionCard;
    const float sx = card.getX() + 18, sy = card.getY() + 18, sw = juce::jmax (0.0f, card.getWidth() - 36);
    g.setColour (c::bg1);
    g.fillRoundedRectangle (card, 14.0f);
    g.setColour (c::bg4);
    outline (g, card, 14.0f);

    const juce::Rectangle<float> badge (sx, sy, 26, 26);
    g.setColour (c::bg3);
    g.fillEllipse (badge);
    g.setColour (c::gold);
    g.drawEllipse (badge.reduced (0.5f), 1.0f);
    text (g, "2", badge, fontOf (FontKind::semiBold, 12.5f), c::gold, juce::Justification::centred);
    // The gap shrinks first on a narrow card: with sw = 30 it is 4 and the title has no width
    // left.
    const float titleGap = juce::jmin (sw - 26, 10.0f);
    text (g, "Choose a session", { sx + 26 + titleGap, sy, juce::jmax (0.0f, sw - 26 - titleGap), 26 },
          fontOf (FontKind::semiBold, 16.0f), c::text);

    const auto b = infoArea;
    g.setColour (c::bg2);
    g.fillRoundedRectangle (b, 10.0f);
    g.setColour (c::goldDark.withAlpha ((juce::uint8) 0x66));
    outline (g, b, 10.0f);
    const float tx = b.getX() + 14, tw = juce::jmax (0.0f, b.getWidth() - 28);
    g.setColour (c::text3);
    theme::drawTracked (g, hasLast ? "WHERE YOU STOPPED" : "NOTHING LOADED YET", { tx, b.getY() + 10, tw, 14 },
                        fontOf (FontKind::semiBold, 10.0f), 0.14f, juce::Justification::centredLeft);
    text (g, hasLast ? lastName : juce::String ("An empty mixer"), { tx, b.getY() + 24, tw, 24 },
          fontOf (FontKind::semiBold, 16.0f), c::text);
    text (g, hasLast ? welcome::sessionDetail (lastScene, lastChannels, lastScenes, lastModified, wallClock())
                     : juce::String ("Start a new session or open one"),
          { tx, b.getY() + 48, tw, 14 }, fontOf (FontKind::regular, 12.0f), c::text2);
}

void WelcomeView::paintRecent (juce::Graphics& g)
{
    g.setColour (c::text3);
    theme::drawTracked (g, "RECENT SESSIONS", recentLabelArea.withHeight (14), fontOf (FontKind::semiBold, 10.5f), 0.14f,
                        juce::Justification::centredLeft);
    // One reading for the whole row, so that all tiles are dated against the same moment.
    const auto now = wallClock();
    for (int i = 0; i < tiles.size() && i < recent.size(); ++i)
    {
        const juce::File file (recent[i]);
        // Only this copy is raised; tiles[i] keeps its layout place. From the fourth tile on, the
        // tiles share lift[3].
        auto tile = tiles[i].translated (0.0f, -lift[(size_t) juce::jmin (i, 3)]);
        const bool hovered = hover == "tile" + juce::String (i);
        g.setColour (c::bg2);
        g.fillRoundedRectangle (tile, 12.0f);
        g.setColour (hovered ? c::gold.withAlpha ((juce::uint8) 0xcc) : c::bg4);
        outline (g, tile, 12.0f);

        const float inX = tile.getX() + 16, inW = juce::jmax (0.0f, tile.getWidth() - 32);
        const float band = juce::jmin (24.0f, tile.getHeight() - 12);
        const float bandBottom = tile.getY() + 12 + band;
        // Hashing the file name gives a session the same waveform at each repaint, without reading
        // the file.
        const int h = welcome::nameHash (file.getFileName());
        // 16 bars with 15 gaps of 3 pixels (45) between margins of 16: a tile 237 wide gives bars
        // of 10. A tile too narrow for that gets no bars.
        const float barW = (tile.getWidth() - 32 - 45) / 16;
        g.setColour (tileColour (i).withAlpha ((juce::uint8) 0xcc));
        for (int k = 0; k < 16 && barW > 0; ++k)
        {
            // Heights run from 7.2 to 21.6 pixels and are cut to the band. The hash shifts the
            // wave's start, and the absolute value makes a negative hash harmless.
            const float bh = juce::jmin (band, (float) ((std::abs (std::sin (0.1 * h + 0.7 * k)) * 0.6 + 0.3) * 24));
            g.fillRoundedRectangle ({ inX + k * (barW + 3), bandBottom - bh, barW, bh }, 1.5f);
        }

        text (g, file.getFileNameWithoutExtension(), { inX, bandBottom + 8, inW, 20 }, fontOf (FontKind::semiBold, 14.0f),
              c::text, juce::Justification::centredLeft, true);
        // juce::File reports time 0 for a file that is gone, which then gets no date.
        const auto modified = file.getLastModificationTime();
        const juce::String when = modified.toMilliseconds() > 0 ? whenText (modified, now) : juce::String();
        text (g, when + utf8 (" \xc2\xb7 ") + file.getParentDirectory().getFileName(), { inX, bandBottom + 28, inW, 18 },
              fontOf (FontKind::regular, 12.0f), c::text2, juce::Justification::centredLeft, true);
    }
}
} // namespace cindral
