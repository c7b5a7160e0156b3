/*
 * Turns the eight user keys held by the audio engine into clickable pads, keeping no copy of their
 * state, so whatever the engine holds at paint time is what shows. Painting takes a pad's
 * rectangle, look, label and detail from pure static functions, and hit testing uses the same
 * rectangles, so what is drawn and what is clicked cannot drift apart. A press is remembered in
 * pressedKey until the mouse is released, which pairs each press passed to the engine with a
 * release. The timer exists for the beat flash, whose phase comes from the same clock that
 * timestamps presses.
 */
#include "ui/UserKeysBar.h"
#include "model/UserKeys.h"

#include "engine/AudioEngine.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/Theme.h"

#include <cmath>

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

namespace
{
constexpr int padHeight = 34;
constexpr int padGap = 8;
constexpr int firstPadX = 86;

/** Nobody has set the pad up: it shows "+ Set up" and a click opens the editor. */
bool isEmptyPad (const UserKey& key)
{
    // Only an untouched key of the plug-ins kind counts: a key of another kind is never empty,
    // even with no name or delays. The key's colour and MIDI text take no part in the test.
    return key.kind == UserKey::Kind::plugins && key.name.isEmpty() && key.plugins.isEmpty()
        && key.taps.empty() && key.fKey == 0;
}

juce::Colour skinned (juce::uint32 argb)
{
    return halvoui::skin (juce::Colour (argb));
}
} // namespace

//==============================================================================
int UserKeysBar::padWidth (int width) noexcept
{
    // The 132 is what the caption, gaps and right margin take beyond the 20 already removed. A
    // 1000 px bar gives (980 - 132) / 8 = 106, so the last pad ends at 86 + 8 * 106 + 7 * 8 = 990,
    // 10 px from the edge. From 1048 px up the pads stay at 112 and the spare room is left on the
    // right.
    return juce::jlimit (0, 112, (juce::jmax (width - 20, 76) - 132) / 8);
}

juce::Rectangle<int> UserKeysBar::padBounds (int i, int width, int height) noexcept
{
    // In a bar too narrow for pads the width is 0, so the rectangles are empty and contain no
    // point: keyAt then finds nothing.
    const int p = padWidth (width);
    return { firstPadX + i * (p + padGap), (height - padHeight) / 2, p, padHeight };
}

bool UserKeysBar::isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    return mods.isRightButtonDown() || (mods.isLeftButtonDown() && mods.isCtrlDown());
}

bool UserKeysBar::inBeatFlash (double nowMs, double bpm) noexcept
{
    // The lower limit on the tempo keeps a zero or negative bpm from giving an endless or negative
    // beat. At 120 BPM a beat is 500 ms, so 1040 ms (40 into the beat) flashes and 1250 ms (250
    // into it) does not. The phase counts from the clock's zero, not from the last tap.
    const double beat = 60000.0 / juce::jmax (bpm, UserKeys::minBpm);
    return std::fmod (nowMs, beat) < 100.0;
}

UserKeysBar::Look UserKeysBar::lookFor (const UserKey& key, bool lit, bool flash)
{
    using K = UserKey::Kind;
    Look look;
    // Shared by ordinary and empty pads. It leaves `dashed` alone, so a lit empty pad keeps its
    // dashed outline in the lit colours.
    const auto litLook = [&look] {
        look.fill = skinned (0xff3a2a10);
        look.outline = colour::amber;
        look.text = skinned (0xffffd58a);
        look.lit = true;
    };

    // The kind is tested before `lit`, so a set-tempo or delay-tap pad keeps its own colours even
    // when its key is lit.
    if (key.kind == K::setTempo)
    {
        look.fill = colour::raised;
        look.outline = colour::line2;
        look.text = colour::text;
    }
    else if (key.kind == K::tap)
    {
        look.fill = skinned (0xff16201c);
        look.outline = flash ? colour::green : skinned (0xff2f5a4b);
        look.text = skinned (0xffcfe9df);
        look.tap = true;
    }
    else if (isEmptyPad (key))
    {
        look.dashed = true;
        if (lit)
            litLook();
        else
        {
            look.fill = juce::Colours::transparentBlack;
            look.outline = colour::line2;
            look.text = colour::text3;
        }
    }
    else if (lit)
        litLook();
    else
    {
        look.fill = colour::raised;
        look.outline = colour::line2;
        look.text = colour::text;
    }
    return look;
}

juce::String UserKeysBar::detailFor (const UserKey& key)
{
    // The first match wins: a tempo hides the MIDI text, which hides the function key. A delay-tap
    // key without delays has no tempo worth showing and falls through to the other two.
    if (key.kind == UserKey::Kind::tap && ! key.taps.empty())
        return juce::String (juce::roundToInt (key.bpm)) + " BPM";
    if (key.kind == UserKey::Kind::setTempo)
        return juce::String (juce::roundToInt (key.fixedBpm)) + " BPM";
    const auto midi = key.midiText();
    if (midi.isNotEmpty())
        return midi;
    if (key.fKey > 0)
        return "F" + juce::String (key.fKey);
    return {};
}

juce::String UserKeysBar::labelFor (const UserKey& key, int index, bool dashed)
{
    if (dashed)
        return "+ Set up";
    if (key.name.isNotEmpty())
        return key.name;
    if (key.kind == UserKey::Kind::tap)
        return "Delay tap";
    return "Key " + juce::String (index + 1);
}

juce::Colour UserKeysBar::lighten (juce::Colour c, double keep) noexcept
{
    // Scales the distance to white and cuts off the fraction: 42 with keep 0.8695652 gives 255 -
    // 213 * 0.8695652 = 69.8, stored as 69. Alpha is passed through, so a transparent fill stays
    // transparent.
    const auto ch = [keep] (juce::uint8 v) { return (juce::uint8) (255.0 - (255.0 - v) * keep); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

void UserKeysBar::splitText (float areaWidth, float detailTextWidth, bool hasDetail,
                             float& detailWidth, float& labelWidth) noexcept
{
    // The detail gets 2 px of slack but at most 45 % of the area, so a long MIDI text cannot crowd
    // out the label. With 94 px and a 40 px text it takes 42; after the 4 px gap the label has 48.
    // If less than 4 px remain, the gap shrinks with them and the label's width is 0, never
    // negative.
    detailWidth = hasDetail ? juce::jmin (detailTextWidth + 2.0f, 0.45f * areaWidth) : 0.0f;
    const float rest = areaWidth - detailWidth;
    labelWidth = hasDetail ? rest - juce::jmin (4.0f, juce::jmax (0.0f, rest)) : areaWidth;
}

//==============================================================================
UserKeysBar::UserKeysBar (AudioEngine& e) : engine (e)
{
    // Hover and press shading depend on the mouse, which the timer does not watch.
    setRepaintsOnMouseActivity (true);
    startTimer (50);
}

UserKeysBar::~UserKeysBar()
{
    stopTimer();
}

int UserKeysBar::keyAt (juce::Point<int> p) const
{
    for (int i = 0; i < UserKeys::numKeys; ++i)
        if (padBounds (i, getWidth(), getHeight()).contains (p))
            return i;
    return -1;
}

void UserKeysBar::mouseDown (const juce::MouseEvent& e)
{
    const int k = keyAt (e.getPosition());
    if (k < 0)
        return;

    // Asking for the editor leaves pressedKey at -1, so the mouse-up that follows releases nothing
    // in the engine.
    if (isPopupClick (e.mods) || isEmptyPad (engine.userKeys.keys[(size_t) k]))
    {
        if (onEditKey)
            onEditKey (k);
        return;
    }

    pressedKey = k;
    // The press carries the time from `clock`, the same source `paint` reads for the flash.
    engine.userKeys.press (engine, k, clock());
    repaint();
}

void UserKeysBar::mouseUp (const juce::MouseEvent&)
{
    // The release goes to the key that was pressed, wherever the mouse is now,
    // so a held mute never sticks because the pointer slid off its pad.
    if (pressedKey >= 0)
        engine.userKeys.release (engine, pressedKey);
    pressedKey = -1;
    repaint();
}

bool UserKeysBar::flashing (const UserKey& key, double nowMs) const
{
    // Without delays the pad does not flash, matching the condition under which the timer
    // repaints.
    return key.kind == UserKey::Kind::tap && ! key.taps.empty() && inBeatFlash (nowMs, key.bpm);
}

void UserKeysBar::timerCallback()
{
    for (const auto& key : engine.userKeys.keys)
    {
        // One such key is enough, since the whole bar is repainted. With none, the ticks cost only
        // this loop. At 50 ms a tick, the 100 ms flash spans about two of them.
        if (key.kind == UserKey::Kind::tap && ! key.taps.empty())
        {
            repaint();
            return;
        }
    }
}

void UserKeysBar::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The half-pixel inset puts the 1 px outline on whole pixels instead of smearing it over two.
    const auto body = juce::Rectangle<float> (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1));
    g.setColour (skinned (0xff121211));
    g.fillRoundedRectangle (body, 10.0f);
    g.setColour (colour::line);
    g.drawRoundedRectangle (body, 10.0f, 1.0f);

    g.setColour (colour::text3);
    theme::drawTracked (g, "USER KEYS", { 12.0f, 0.0f, 76.0f, (float) h }, halvoui::font (FontKind::semiBold, 9.5f),
                        0.14f, juce::Justification::centredLeft);

    // Read once, so all pads are judged at the same instant.
    const double now = clock();
    const auto mouse = getMouseXYRelative();
    const bool over = isMouseOver();
    const auto detailFont = halvoui::font (FontKind::semiBold, 8.5f);
    const auto labelFont = halvoui::font (FontKind::semiBold, 11.5f);

    for (int i = 0; i < UserKeys::numKeys; ++i)
    {
        const auto& key = engine.userKeys.keys[(size_t) i];
        const auto pad = padBounds (i, w, h);
        const auto look = lookFor (key, engine.userKeys.isLit (engine, i), flashing (key, now));
        const float x = (float) pad.getX(), y = (float) pad.getY(), p = (float) pad.getWidth();

        auto fill = look.fill;
        // Pressed wins over hover. Dashed pads get no hover shade.
        if (i == pressedKey)
            fill = lighten (fill, 0.8695652);
        else if (over && ! look.dashed && pad.contains (mouse))
            fill = lighten (fill, 0.9433963);

        g.setColour (fill);
        g.fillRoundedRectangle (pad.toFloat(), 7.0f);

        if (look.lit)
        {
            // The cast picks the 0-255 overload of withAlpha; the other takes a float from 0 to 1.
            g.setColour (colour::amber.withAlpha ((juce::uint8) 0x40));
            // A 3 px stroke centred 1.5 px outside the pad covers the 3 px ring just beyond its
            // edge. The 37 is the pad height plus 3.
            g.drawRoundedRectangle ({ x - 1.5f, y - 1.5f, juce::jmax (p + 3.0f, 0.0f), 37.0f }, 8.0f, 3.0f);
        }

        juce::Path outline;
        outline.addRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (p - 1.0f, 0.0f), 33.0f, 7.0f);
        g.setColour (look.outline);
        if (look.dashed)
        {
            juce::Path dashes;
            const float pattern[] { 4.0f, 4.0f };
            juce::PathStrokeType (1.0f).createDashedStroke (dashes, outline, pattern, 2);
            g.fillPath (dashes);
        }
        else
            g.strokePath (outline, juce::PathStrokeType (1.0f));

        const juce::Colour keyColour (key.colour);
        const bool stripe = keyColour.getAlpha() != 0;
        if (stripe)
        {
            g.setColour (keyColour);
            g.fillRoundedRectangle ({ x + 3.0f, y + 7.0f, 3.0f, 20.0f }, 1.5f);
        }

        // The stripe ends 6 px into the pad, so the text moves right by 3 and loses 3 of its
        // width, keeping its right edge in place. A 112 px pad has 94 px for text, or 91 with a
        // stripe.
        const float shift = stripe ? 3.0f : 0.0f;
        const juce::Rectangle<float> area (x + 9.0f + shift, y, juce::jmax (juce::jmax (p - 18.0f, 0.0f) - shift, 0.0f), 34.0f);

        const auto detail = detailFor (key);
        float detailW = 0.0f, labelW = 0.0f;
        splitText (area.getWidth(), detailFont.getStringWidthFloat (detail), detail.isNotEmpty(), detailW, labelW);
        if (detail.isNotEmpty())
        {
            g.setColour (look.text.withAlpha ((juce::uint8) 0xa6));
            g.setFont (detailFont);
            g.drawText (detail, area.withTrimmedLeft (area.getWidth() - detailW), juce::Justification::centredRight, false);
        }

        g.setColour (look.text);
        g.setFont (labelFont);
        // One line, squeezed to no less than 85 % of its width before it is cut short.
        g.drawFittedText (labelFor (key, i, look.dashed), area.withWidth (labelW).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.85f);
    }
}

//==============================================================================
juce::String UserKeysBar::getTooltip()
{
    return tooltipFor (keyAt (getMouseXYRelative()));
}

juce::String UserKeysBar::tooltipFor (int i) const
{
    if (i < 0 || i >= UserKeys::numKeys)
        return "User Keys: click (or press its pad) to switch its plug-ins off and on. Right-click to set one up.";

    const auto& key = engine.userKeys.keys[(size_t) i];
    using K = UserKey::Kind;

    if (isEmptyPad (key))
        return "Empty key " + juce::String (i + 1) + ": click to set it up";

    if (key.kind == K::plugins)
    {
        // Reached by a key that has a name or function key but no plug-ins; a wholly blank one was
        // answered above.
        if (key.plugins.isEmpty())
            return "No plug-ins chosen yet (right-click)";
        int found = 0;
        // The key keeps plug-in ids, so some may no longer resolve to a loaded plug-in. With three
        // ids of which two are found, the text reads "2 plug-ins on (1 gone)".
        for (const auto& uid : key.plugins)
            if (UserKeys::find (engine, uid) != nullptr)
                ++found;
        const int gone = key.plugins.size() - found;
        auto text = juce::String (found) + (found == 1 ? " plug-in " : " plug-ins ") + (key.off ? "OFF" : "on");
        if (gone > 0)
            text << " (" << gone << " gone)";
        return text + ". Right-click to change it.";
    }

    if (key.kind == K::tap)
    {
        if (key.taps.empty())
            return "Delay tap: no delays chosen yet (right-click)";
        return "Delay tap: " + juce::String (key.bpm, 1) + " BPM on " + juce::String ((int) key.taps.size())
             + " delays. Tap with the song.";
    }

    const int kindValue = (int) key.kind;
    // The kind is used as an index into the table of kinds, so a value outside it gives an empty
    // label instead of reading past the end.
    auto text = juce::String (kindValue >= 0 && kindValue < (int) UserKey::kinds.size() ? UserKey::kinds[(size_t) kindValue].label : "");
    if (engine.userKeys.isLit (engine, i))
        text << " (lit)";
    if (key.fKey > 0)
        text << ". Also F" << key.fKey << " on the keyboard";
    return text + ". Right-click to change it.";
}
} // namespace cindral
