/*
 * Lays out the welcome page, turns its clicks and keys into callbacks the owner may set, and
 * drives its animation. resized computes every area and card from the component's size and the
 * recent list, and the mouse handlers and the timer's partial repaints then work from those stored
 * rectangles. Becoming visible restarts the intro and, unless motion is reduced, a 50 ms timer;
 * each tick eases the controls and tiles and repaints as little as it can. The hover id links the
 * mouse to the tiles: mouse handlers set it, and the timer or setHover turns it into a lift.
 */
#include "ui/WelcomeView.h"

#include "halvoui/Colours.h"
#include "halvoui/ReduceMotion.h"
#include "ui/welcome/WelcomeText.h"

#include <cmath>
#include <utility>

namespace cindral
{
namespace
{
    // Rounds position and size separately, so the right edge may differ by a pixel from the
    // rounded float edge: x 10.4 with width 20.4 ends at 30, not 31.
    juce::Rectangle<int> snapped (float x, float y, float w, float h)
    {
        return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
    }

    /** A row filled left to right: each piece gets what it asks for, or what is left. */
    struct Row
    {
        // The left edge of the next piece and the width still free; take moves both by the same
        // amount.
        float at, rest;

        std::pair<float, float> take (float want)
        {
            // The inner jmax keeps the upper limit from falling below the lower one when rest is
            // negative. With 15 left, asking for 10 and then 20 gives 10 and then 5; later pieces
            // get width 0 at the row's end.
            const float w = juce::jlimit (0.0f, juce::jmax (0.0f, rest), want);
            const float from = at;
            at += w;
            rest -= w;
            return { from, w };
        }
    };
} // namespace

WelcomeView::WelcomeView()
    : deskPill (juce::String (juce::CharPointer_UTF8 ("Plug-ins on a desk \xc2\xb7 1 to 1")), Pill::Kind::outline)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // Passing true also delivers the children's mouse events here, so moving over a pill or box
    // counts as activity for the timer. The handlers therefore compare eventComponent with this
    // before using a position, which would otherwise be in the child's coordinates.
    addMouseListener (this, true);

    newSessionPill.setTooltip ("Start with empty channels (the mix that is loaded now is cleared)");
    openPill.setTooltip ("Open a Pondera session from your folders");
    volunteerPill.setTooltip ("Lock Pondera to scenes and mutes for a volunteer (needs the engineer PIN to unlock)");
    inputsOutputsPill.setTooltip ("Which interface input each channel uses, and where every mix goes out");
    moreSettingsPill.setTooltip ("Every audio setting: the device's inputs and outputs, test tone and more");
    deskPill.setTooltip ("Each channel comes in on its own input and goes back on the same output, before its fader. The desk mixes; Main is off.");
    mixPill.setTooltip ("Pondera is the mixer: every channel goes to Main L/R, the faders work, and Main plays on outputs 1-2.");
    deviceBox.setTooltip ("The audio interface or desk Pondera plays through");
    rateBox.setTooltip ("Sample rate. 48 kHz is the usual choice for live sound and streaming");
    bufferBox.setTooltip ("Buffer size in samples. Smaller is less delay, but needs more of the computer. 64 or 128 suits most shows");
    deskPill.on = true;

    // An unset callback is simply skipped. The handlers below capture this and read the callback
    // at click time, so the owner may set or replace it after construction.
    const auto call = [] (const std::function<void()>& f) { if (f) f(); };
    continuePill.onClick = [this, call] { call (onContinue); };
    newSessionPill.onClick = [this, call] { call (onNewSession); };
    openPill.onClick = [this, call] { call (onOpenSession); };
    volunteerPill.onClick = [this, call] { call (onVolunteer); };
    inputsOutputsPill.onClick = [this, call] { call (onInputsOutputs); };
    moreSettingsPill.onClick = [this, call] { call (onMoreSettings); };
    // Clicking the mode that is already on does nothing. The handler only reports the wish, true
    // for the desk and false for the mix; it does not switch either pill's on state itself.
    deskPill.onClick = [this] { if (! deskPill.on && onUsage) onUsage (true); };
    mixPill.onClick = [this] { if (! mixPill.on && onUsage) onUsage (false); };

    for (auto* pill : { &continuePill, &newSessionPill, &openPill, &volunteerPill, &inputsOutputsPill,
                        &moreSettingsPill, &deskPill, &mixPill })
        addAndMakeVisible (pill);

    for (auto* box : { &deviceBox, &rateBox, &bufferBox })
    {
        namespace c = halvoui::colours;
        box->setColour (juce::ComboBox::backgroundColourId, c::bg3);
        box->setColour (juce::ComboBox::outlineColourId, c::bg4);
        box->setColour (juce::ComboBox::textColourId, c::text);
        box->setColour (juce::ComboBox::arrowColourId, c::gold);
        box->onChange = [this, box] { boxChanged (*box); };
        addAndMakeVisible (box);
    }

    introStart = pulseStart = clockMs();
}

WelcomeView::~WelcomeView()
{
    removeMouseListener (this);
}

juce::String WelcomeView::whenText (juce::Time when, juce::Time now)
{
    return welcome::whenText (when, now);
}

void WelcomeView::boxChanged (juce::ComboBox& box)
{
    // Changes made while updatingAudio is set are not the user's and must not be sent back out as
    // requests.
    if (updatingAudio)
        return;
    // The item index doubles as the index into audio's keys, rates or buffers, so each box must
    // list its items in the same order as its array. It is -1 when nothing is selected.
    const int i = box.getSelectedItemIndex();
    if (i < 0)
        return;
    if (&box == &deviceBox)
    {
        if (i < audio.keys.size() && audio.keys[i] != audio.current && onDevice)
            onDevice (audio.keys[i]);
    }
    else if (&box == &rateBox)
    {
        if (i < audio.rates.size() && onSampleRate)
            onSampleRate (audio.rates[i]);
    }
    else if (i < audio.buffers.size() && onBufferSize)
    {
        onBufferSize (audio.buffers[i]);
    }
}

void WelcomeView::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float cw = juce::jmin (W - 80.0f, 860.0f);
    const float x = (W - cw) / 2;
    showRecent = H >= 720.0f && ! recent.isEmpty();
    const float ch = showRecent ? 564.0f : 428.0f;
    // Centres the content between a 72 px strip at the top and 24 px at the bottom, never rising
    // into the strip. At height 720 with recent sessions, (720 - 72 - 24 - 564) / 2 + 72 = 102.
    top = juce::jmax (0.0f, (H - 72 - 24 - ch) / 2) + 72;
    contentArea = { x, top, cw, ch };
    nameArea = { x, top + 28, cw, 50 };
    learnArea = { W - 108, 22, 76, 32 };

    const float T = top + 128;
    // Splits the width between the cards 1.25 to 1 after a 14 px gap. At cw 860 the audio card
    // gets 846 * 1.25 / 2.25 = 470 and the session card the remaining 376.
    const float lw = (float) std::round ((cw - 14) * 1.25f / 2.25f);
    audioCard = { x, T, lw, 300 };
    sessionCard = { x + lw + 14, T, cw - lw - 14, 300 };

    // The audio card's rows, each filled left to right with what is left.
    const float ix = x + 18, iw = juce::jmax (0.0f, lw - 36);
    {
        // Four equal units after two 10 px gaps: the device box takes two, rate and buffer one
        // each. For iw 434, q is 103.5, giving 207, 103.5 and 103.5.
        const float q = (iw - 20) / 4;
        Row row { ix, iw };
        auto d = row.take (juce::jmin (iw, 2 * q));
        deviceBox.setBounds (snapped (d.first, T + 72, d.second, 34));
        row.take (10);
        auto r = row.take (q);
        rateBox.setBounds (snapped (r.first, T + 72, r.second, 34));
        row.take (10);
        auto b = row.take (row.rest);
        bufferBox.setBounds (snapped (b.first, T + 72, b.second, 34));
    }
    usageLabelArea = { ix, T + 118, iw, 16 };
    {
        float rest = iw;
        const float dw = juce::jlimit (0.0f, rest, (iw - 8) / 2);
        deskPill.setBounds (snapped (ix, T + 134, dw, 38));
        rest -= dw;
        const float gap = juce::jmin (rest, 8.0f);
        rest -= gap;
        mixPill.setBounds (snapped (ix + dw + gap, T + 134, rest, 38));
    }
    meterArea = { ix, T + 186, iw, 42 };
    {
        // Filled from the right, so when space runs short the latency text shrinks first, then the
        // inputs and outputs pill. For iw 434 the widths are 126, a gap of 8, 138, and 162 for the
        // latency.
        float right = ix + iw, rest = iw;
        const float mw = juce::jmin (iw, 126.0f);
        moreSettingsPill.setBounds (snapped (right - mw, T + 246, mw, 36));
        right -= mw; rest -= mw;
        const float gap = juce::jmin (rest, 8.0f);
        right -= gap; rest -= gap;
        const float iow = juce::jmin (rest, 138.0f);
        inputsOutputsPill.setBounds (snapped (right - iow, T + 246, iow, 36));
        rest -= iow;
        latencyArea = { ix, T + 246, rest, 36 };
    }

    const float sx = sessionCard.getX() + 18, iw2 = sessionCard.getWidth() - 36;
    infoArea = { sx, T + 54, iw2, 72 };
    {
        const float U = (iw2 - 12) / 3;
        Row row { sx, juce::jmax (0.0f, iw2) };
        auto n = row.take (juce::jmin (iw2, U));
        newSessionPill.setBounds (snapped (n.first, T + 242, n.second, 40));
        row.take (6);
        auto o = row.take (U);
        openPill.setBounds (snapped (o.first, T + 242, o.second, 40));
        row.take (6);
        auto v = row.take (row.rest);
        volunteerPill.setBounds (snapped (v.first, T + 242, v.second, 40));
    }
    continuePill.setBounds (snapped (sx, T + 186, iw2, 50));

    // Emptied on every layout, so repeated resizes don't pile up tiles, and with showRecent false
    // the hover and click loops find none. A change to recent needs a new layout too, as both
    // showRecent and the tiles depend on it.
    tiles.clearQuick();
    recentLabelArea = {};
    if (showRecent)
    {
        recentLabelArea = { x, T + 324, cw, 18 };
        const float tw = (cw - 36) / 4;
        for (int i = 0; i < juce::jmin (4, recent.size()); ++i)
            tiles.add ({ x + i * (tw + 12), T + 342, tw, 94 });
    }
}

// Progress from 0 to 1 of a 0.7 s cubic ease-out that begins delay seconds after introStart. With
// delay 0.3, at 0.65 s k is 0.5 and the result is 1 - 0.125 = 0.875. Reduced motion gives the end
// state at once.
float WelcomeView::introValue (double delay) const
{
    if (halvoui::reduceMotion())
        return 1.0f;
    const double k = ((clockMs() - introStart) / 1000.0 - delay) / 0.7;
    if (k < 0.0)
        return 0.0f;
    const double m = 1.0 - juce::jmin (1.0, k);
    return (float) (1.0 - m * m * m);
}

void WelcomeView::applyIntro()
{
    const float v = introValue (0.3);
    for (auto* c : std::initializer_list<juce::Component*> { &continuePill, &newSessionPill, &openPill, &volunteerPill,
                                                             &inputsOutputsPill, &moreSettingsPill, &deskPill, &mixPill,
                                                             &deviceBox, &rateBox, &bufferBox })
    {
        c->setAlpha (v);
        // The slide is a transform, so the bounds set by resized stay untouched and a resize
        // during the intro is harmless to it. At v 0.875 a control sits 2 px low; at 1 the
        // transform is reset to identity.
        c->setTransform (v < 1.0f ? juce::AffineTransform::translation (0.0f, 16.0f * (1.0f - v)) : juce::AffineTransform());
    }
}

void WelcomeView::setHover (const juce::String& id)
{
    if (id == hover)
        return;
    hover = id;
    setMouseCursor (id.isEmpty() ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    if (id == "name")
        setTooltip ("Click to change the name the welcome page greets you by");
    else if (id.startsWith ("tile"))
        setTooltip ("Open " + recent[id.substring (4).getIntValue()]);
    else
        setTooltip ({});
    // Without the timer nothing eases the lift, so it jumps straight to its end value; otherwise
    // timerCallback moves it there.
    if (! isTimerRunning())
        for (int i = 0; i < 4; ++i)
            lift[(size_t) i] = hover == "tile" + juce::String (i) ? 6.0f : 0.0f;
    repaint();
}

void WelcomeView::mouseMove (const juce::MouseEvent& e)
{
    // Recorded before the child check, so that movement over a pill or box also keeps the
    // animation awake.
    lastMove = clockMs();
    if (e.eventComponent != this)
        return;
    const auto p = e.position;
    juce::String id = learnArea.contains (p) ? "learn" : nameArea.contains (p) ? "name" : "";
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i].contains (p))
            id = "tile" + juce::String (i);
    setHover (id);
}

void WelcomeView::mouseExit (const juce::MouseEvent& e)
{
    // Going from the page onto a child also ends the hover here, since mouseMove ignores the
    // child's events.
    if (e.eventComponent != this)
        return;
    hover.clear();
    if (! isTimerRunning())
        lift.fill (0.0f);
    repaint();
}

void WelcomeView::mouseUp (const juce::MouseEvent& e)
{
    // Releases over child controls and the end of a drag are not clicks on the page.
    if (e.eventComponent != this || e.mouseWasDraggedSinceMouseDown())
        return;
    const auto p = e.position;
    if (learnArea.contains (p))
    {
        if (onLearn)
            onLearn();
        return;
    }
    if (nameArea.contains (p))
    {
        if (onChangeName)
            onChangeName();
        return;
    }
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i].contains (p))
        {
            // The tiles date from the last layout, so the index is checked against the list as it
            // is now.
            if (onOpenRecent && i < recent.size())
                onOpenRecent (juce::File (recent[i]));
            return;
        }
}

// Plain Escape acts like the Continue pill and is consumed even when no callback is set. Escape
// with a modifier, and other keys, are left for someone else to handle.
bool WelcomeView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown())
    {
        if (onContinue)
            onContinue();
        return true;
    }
    return false;
}

void WelcomeView::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        return;
    }
    // Restarts the intro on every show and counts as activity, so the idle pause can't begin at
    // once. pulseStart is left alone, so the backdrop's phase carries on instead of starting over.
    lastMove = introStart = clockMs();
    // With reduced motion no timer runs, so the controls must be put in their final state here.
    if (halvoui::reduceMotion())
        applyIntro();
    else
        startTimer (50);
    if (isShowing())
        grabKeyboardFocus();
}

void WelcomeView::timerCallback()
{
    if (! isShowing())
        return;
    // Catches the setting being switched on while the page is open: the controls jump to their
    // final state and the timer ends.
    if (halvoui::reduceMotion())
    {
        stopTimer();
        applyIntro();
        repaint();
        return;
    }

    const double now = clockMs();
    std::array<float, 4> target {};
    bool settled = true;
    for (int i = 0; i < 4; ++i)
    {
        target[(size_t) i] = hover == "tile" + juce::String (i) ? 6.0f : 0.0f;
        // Measured before this tick's step, so the tick that brings a tile to its target still
        // counts as unsettled and repaints it.
        settled = settled && std::abs (lift[(size_t) i] - target[(size_t) i]) <= 0.01f;
    }
    // After 90 s without mouse movement, the tick does no drawing. The timer keeps running, so the
    // next move, which renews lastMove, resumes the animation without a restart.
    if (settled && now - introStart > 1500.0 && now - lastMove > 90000.0)
        return;

    // The previous phase is kept because the backdrop's changed area depends on both where the
    // lights were and where they are now.
    const float before = phase;
    phase = (float) ((now - pulseStart) / 1000.0);
    // Swings between 0 and 1 every 3 s: 1 at phase 0.75, 0 at phase 2.25.
    continuePill.glow = (float) (std::sin (juce::MathConstants<double>::twoPi * phase / 3.0) * 0.5 + 0.5);
    continuePill.repaint();
    applyIntro();
    for (size_t i = 0; i < 4; ++i)
    {
        // Covers 30 % of the remaining way per tick: from 0 towards 6 it goes 1.8, 3.06, 3.94 and
        // so on. The snap below ends what would otherwise be an endless approach and lets settled
        // become true.
        lift[i] += (target[i] - lift[i]) * 0.3f;
        if (std::abs (lift[i] - target[i]) < 0.05f)
            lift[i] = target[i];
    }

    // While the intro runs everything moves; after it only the backdrop's
    // lights, the status pulse and lifting tiles do, and a whole-page repaint
    // for them would cost a full frame every tick.
    const auto dateLine = welcome::dateLine (wallClock());
    // The controls finish at 1.0 s, but full repaints go on until 1.5 s. A new date line also
    // needs one, as the partial areas below don't take it into account.
    if (now - introStart <= 1500.0 || dateLine != shownDateLine)
    {
        shownDateLine = dateLine;
        repaint();
        return;
    }
    // Lights that pass behind a card are hidden by it: the cards are opaque
    // away from their rounded corners and their anti-aliased edge pixels.
    const auto hidden = [this] (juce::Rectangle<int> r) {
        // A rectangle counts as hidden only if it fits wholly inside one card, in either the inset
        // that avoids the corners sideways or the one that avoids them vertically. One that
        // reaches a corner or straddles an edge is still repainted.
        for (const auto& card : { audioCard, sessionCard })
            if (card.reduced (15.0f, 1.0f).contains (r.toFloat()) || card.reduced (1.0f, 15.0f).contains (r.toFloat()))
                return true;
        return false;
    };
    for (const auto& r : welcome::Backdrop::changedArea (getWidth(), getHeight(), before, phase))
        if (! hidden (r))
            repaint (r);
    repaint (pulseArea());
    if (! settled)
        for (const auto& tile : tiles)
            repaint (tile.withTop (tile.getY() - 8).getSmallestIntegerContainer().expanded (2));
}

juce::Rectangle<int> WelcomeView::pulseArea() const
{
    // The audio card's title row, where the status dot's ring grows and fades.
    return juce::Rectangle<float> (audioCard.getX(), audioCard.getY() + 18, audioCard.getWidth(), 26)
        .getSmallestIntegerContainer()
        .expanded (0, 8);
}
} // namespace cindral
