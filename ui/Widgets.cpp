/*
 * Holds small shared controls: a level meter, an editable value field, a slider, a right-click
 * layer, and helpers that set up faders, read typed levels and draw panels. In the meter,
 * pushLevel takes each new peak, raises level and hold at once and starts the animator, which
 * calls step until both have fallen to the latest input. Both paths end in updatePixels, which
 * stores the whole-pixel lengths that paint draws from. The sliders given to setUpFader all snap
 * through snapFaderDb.
 */
#include "ui/Widgets.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "halvoui/Colours.h"
#include "halvoui/ReduceMotion.h"
#include "halvoui/Skin.h"
#include "ui/Theme.h"

#include <cmath>

namespace cindral
{
namespace
{
// The lowest value the meter works with, standing for silence, where log10 of zero would give
// minus infinity.
constexpr float floorDb = -100.0f;
constexpr float meterBottomDb = -60.0f;
constexpr double holdSeconds = 1.2;
constexpr double fallTimeConstant = 0.1;
constexpr double holdFallDbPerSecond = 60.0;

int roundHalfEven (double v)
{
    return (int) std::nearbyint (v);  // default rounding mode: halves to even
}
} // namespace

//==============================================================================
MeterBar::MeterBar (bool isVertical)
    : vertical (isVertical),
      background (theme::colour::strip),
      animator (*this, [this] (double dt) { return step (dt, halvoui::motionClockSeconds()); })
{
    // An opaque component must cover its whole bounds, because what lies behind it is not redrawn.
    // paint does this with fillAll before it draws the rounded shape.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

int MeterBar::levelPixels (float levelDb, int length)
{
    return levelDb <= meterBottomDb ? 0 : roundHalfEven (theme::meterPos (levelDb) * length);
}

// Gives -1 for "no mark" at or below -60 dB, where levelPixels gives 0.
int MeterBar::holdPixels (float holdDb, int length)
{
    return holdDb <= meterBottomDb ? -1 : roundHalfEven (theme::meterPos (holdDb) * length);
}

// levelPx starts at -1, so the first call on a silent meter also repaints, as 0 differs from -1.
void MeterBar::updatePixels()
{
    const int length = vertical ? getHeight() : getWidth();
    const int l = levelPixels (level, length), h = holdPixels (hold, length);
    if (l != levelPx || h != holdPx)
    {
        levelPx = l;
        holdPx = h;
        ++repaints;
        repaint();
    }
}

// A peak of 1.0 gives 0 dB and 0.1 gives -20 dB; zero, a negative value or NaN gives the -100 dB
// floor. Only rises are applied here; falls are left to step.
void MeterBar::pushLevel (float p)
{
    const float d = p > 0.0f ? std::max (floorDb, 20.0f * std::log10 (p)) : floorDb;
    input = d;
    if (d > level)
        level = d;
    // An equal peak also restarts the hold time, so a steady signal keeps its mark in place.
    if (d >= hold)
    {
        hold = d;
        holdTime = halvoui::motionClockSeconds();
    }
    if (level > d || hold > d)
        animator.start();
    updatePixels();
}

// `now` must come from the same clock as holdTime, which pushLevel reads from motionClockSeconds.
bool MeterBar::step (double dt, double now)
{
    const bool wasAbove = level > input;
    if (level > input)
    {
        if (halvoui::reduceMotion())
            level = input;
        else
        {
            // Closes a share of the gap that depends on the elapsed time. The cap at 0.1 s limits
            // a late frame to about 63% of it: from -10 towards -30 dB the level reaches about
            // -22.6. A negative dt moves nothing.
            const double c = dt < 0.0 ? 0.0 : 1.0 - std::exp (-std::min (dt, 0.1) / fallTimeConstant);
            const float next = (float) (level + (input - level) * c);
            // The curve alone only creeps closer, so the level lands on the input once within 0.05
            // dB of it or below -99 dB. Without this the animator would run on for nothing.
            level = (next - input < 0.05f || next < -99.0f) ? input : next;
        }
    }

    bool keepRunning;
    if (hold > input && now - holdTime > holdSeconds)
    {
        // At 60 frames a second the mark drops 1 dB per frame and stops at the input.
        hold = halvoui::reduceMotion() ? input : std::max ((float) (hold - holdFallDbPerSecond * dt), input);
        keepRunning = true;
    }
    else
        keepRunning = hold > input || wasAbove || level > input;

    updatePixels();
    return keepRunning;
}

void MeterBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (background);
    g.setColour (halvoui::skin (juce::Colour (0xff0a0a09)));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 1.5f);

    const float length = vertical ? h : w;
    if (levelPx > 0)
    {
        // The gradient spans the whole meter, not just the lit part, so each colour stays at a
        // fixed position while the level moves.
        juce::ColourGradient grad (halvoui::skin (juce::Colour (0xff2fae7f)), vertical ? 0.0f : 0.0f, vertical ? h : 0.0f,
                                   halvoui::colours::rec, vertical ? 0.0f : w, 0.0f, false);
        grad.addColour (0.62, halvoui::colours::halvo);
        grad.addColour (0.84, halvoui::skin (juce::Colour (0xffe7c04e)));
        g.setGradientFill (grad);
        if (vertical)
            g.fillRect (0.0f, h - (float) levelPx, w, (float) levelPx);
        else
            g.fillRect (0.0f, 0.0f, (float) levelPx, h);

        // Cuts a 1 px line every 3 px, counted from the low end. With 10 px lit there are three,
        // at 3, 6 and 9 px.
        g.setColour (halvoui::skin (juce::Colour (0xe60a0a09)));
        if (vertical)
            for (float y = h - 3.0f; y > h - (float) levelPx; y -= 3.0f)
                g.fillRect (0.0f, y, w, 1.0f);
        else
            for (float x = 3.0f; x < (float) levelPx; x += 3.0f)
                g.fillRect (x, 0.0f, 1.0f, h);
    }

    if (holdPx >= 1)
    {
        // The mark takes the gradient's end colour near the top: on a 100 px meter, from 99 px up.
        g.setColour ((float) holdPx >= 0.985f * length ? halvoui::colours::rec : halvoui::skin (juce::Colour (0xffe7c04e)));
        if (vertical)
            g.fillRect (0.0f, h - (float) holdPx, w, 1.5f);
        else
            g.fillRect ((float) holdPx - 1.5f, 0.0f, 1.5f, h);
    }
}

//==============================================================================
ValueLabel::ValueLabel() : juce::Label ({}, {})
{
    // The last argument means that losing focus keeps the typed text instead of discarding it.
    setEditable (true, true, false);
    setJustificationType (juce::Justification::centred);
    setMouseCursor (juce::MouseCursor::IBeamCursor);
    setColour (backgroundWhenEditingColourId, theme::colour::well);
    setColour (textWhenEditingColourId, theme::colour::text);
    setColour (outlineWhenEditingColourId, theme::colour::brass);
}

void ValueLabel::textWasEdited()
{
    if (onEdit)
        onEdit (getText());
}

void ValueLabel::editorShown (juce::TextEditor* editor)
{
    if (editor == nullptr)
        return;
    editor->setJustification (juce::Justification::centred);
    // The editor already holds the label's text by now, so the font has to be applied to existing
    // text too.
    editor->applyFontToAllText (getFont());
    editor->scrollEditorToPositionCaret (0, 0);
    editor->selectAll();
}

//==============================================================================
void LiveSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
    {
        // Passes the event, in the receiver's coordinates, to the nearest enabled ancestor. If
        // there is none the scroll is dropped, so a sideways gesture never changes the value.
        for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (p->isEnabled())
            {
                p->mouseWheelMove (e.getEventRelativeTo (p), wheel);
                return;
            }
        return;
    }
    juce::Slider::mouseWheelMove (e, wheel);
}

//==============================================================================
bool RightClickCatcher::hitTest (int x, int y)
{
    // hitTest receives no event, so the buttons are read from the current modifiers. Returning
    // false leaves hovering and ordinary clicks to the components below.
    if (! juce::ModifierKeys::currentModifiers.isPopupMenu())
        return false;
    return passThrough == nullptr || ! passThrough ({ x, y });
}

void RightClickCatcher::mouseDown (const juce::MouseEvent& e)
{
    if (onRightClick)
        onRightClick (e);
}

//==============================================================================
double snapFaderDb (double db)
{
    // Rounds first, then clamps: 3.26 becomes 3.3 and 12 becomes 10.
    return juce::jlimit ((double) settings::lowestLevelDb, (double) settings::highestLevelDb, std::round (db * 10.0) / 10.0);
}

void setUpFader (juce::Slider& s)
{
    s.setSliderStyle (juce::Slider::LinearVertical);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The lambdas are, in order, proportion to value, value to proportion, and snap. They ignore
    // the range ends passed to them, since the theme functions carry the curve.
    s.setNormalisableRange (juce::NormalisableRange<double> (
        settings::lowestLevelDb, settings::highestLevelDb,
        [] (double, double, double proportion) { return theme::faderDb (proportion); },
        [] (double, double, double value) { return theme::faderPos (value); },
        [] (double, double, double value) { return snapFaderDb (value); }));
    s.setDoubleClickReturnValue (true, 0.0);
    // The hover card reads the level as the readouts show it, not the raw number.
    s.textFromValueFunction = [] (double db) { return theme::formatDb ((float) db) + " dB"; };
}

void setUpSmallToggle (juce::TextButton& b, juce::Colour on, juce::Colour onText)
{
    b.setClickingTogglesState (true);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::textColourOnId, onText);
    b.setColour (juce::TextButton::textColourOffId, theme::colour::thirdParty);
}

bool parseDb (const juce::String& text, float& out)
{
    // Lower-casing comes first so that "dB" and "DB" both match, and the last trim drops the space
    // left before the unit.
    auto t = text.trim().toLowerCase().replace (juce::String::charToString ((juce::juce_wchar) 0x2212), "-")
                 .replace ("db", "").trim();
    if (t.isEmpty())
        return false;
    // Must come before the number test, which would also accept a lone "-".
    if (t.contains ("inf") || t == "off" || t == "-")
    {
        out = settings::lowestLevelDb;
        return true;
    }
    if (t.containsOnly ("+-0123456789.,"))
    {
        out = (float) t.replace (",", ".").getDoubleValue();
        return true;
    }
    return false;
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill, bool raised)
{
    g.setColour (halvoui::skin (juce::Colours::black).withAlpha ((juce::uint8) (raised ? 0x73 : 0x4c)));
    // The shadow is drawn first and shifted down, so the body hides all but a thin edge. That edge
    // lies 1 or 2 px below `area`, and the caller needs room for it.
    g.fillRoundedRectangle (area.translated (0.0f, raised ? 2.0f : 1.0f), cornerSize);

    g.setGradientFill (juce::ColourGradient (fill.brighter (0.05f), 0.0f, area.getY(),
                                             fill.darker (0.06f), 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (theme::colour::line);
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (area.getWidth() - 1.0f, 0.0f),
                            std::max (area.getHeight() - 1.0f, 0.0f), cornerSize, 1.0f);

    g.setColour (halvoui::skin (juce::Colours::white).withAlpha ((juce::uint8) 0x09));
    g.fillRoundedRectangle (area.getX() + 5.0f, area.getY() + 0.5f, area.getWidth() - 10.0f, 1.0f, 0.5f);
}

juce::String describeOutputs (AudioEngine& engine, int left, int right, bool stereo)
{
    if (left < 0)
        return "No output";
    const auto n = juce::String (engine.getOutputNumber (left));
    // The separator depends on the indices, while the printed numbers come from the engine:
    // indices 4 and 5 get a dash, 4 and 7 a slash.
    if (stereo && right >= 0)
        return "Out " + n + (right == left + 1 ? "-" : "/") + juce::String (engine.getOutputNumber (right));
    return "Out " + n;
}
} // namespace cindral
