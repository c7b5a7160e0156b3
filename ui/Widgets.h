#pragma once

#include "halvoui/Animator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
class AudioEngine;

/** A level meter fed with linear peaks once per UI tick: it rises at once,
    falls with a 0.1 s time constant, holds its peak 1.2 s and then lets the
    hold fall 60 dB per second. It repaints only when a drawn length moves by
    a whole pixel, and animates only while something is falling. */
class MeterBar : public juce::Component
{
public:
    explicit MeterBar (bool vertical);

    /** One peak value as the engine's peak atomics hold it (linear). */
    void pushLevel (float linearPeak);
    /** One ballistics step of dt seconds at clock time `now`; true to keep running. */
    bool step (double dt, double now);
    void paint (juce::Graphics&) override;

    const bool vertical;
    float level = -100.0f, input = -100.0f, hold = -100.0f;
    double holdTime = 0.0;
    int levelPx = -1, holdPx = -1;
    juce::Colour background;
    halvoui::Animator animator;
    int repaints = 0;  ///< counted for tests and the benchmark

    /** `levelPx` and `holdPx` for levels over a meter `length` pixels long. */
    static int levelPixels (float levelDb, int length);
    static int holdPixels (float holdDb, int length);

private:
    void updatePixels();
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterBar)
};

/** An editable number field: single or double click to type, the whole value
    selected so typing replaces it. */
class ValueLabel : public juce::Label
{
public:
    ValueLabel();
    std::function<bool (const juce::String&)> onEdit;

protected:
    void textWasEdited() override;
    void editorShown (juce::TextEditor*) override;
};

/** The slider of every fader and knob: a sideways scroll goes to the strip
    area instead of moving the control. */
class LiveSlider : public juce::Slider
{
public:
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
};

/** A transparent layer over a strip or panel that takes only pop-up clicks,
    except where `passThrough` claims the point for what lies below. */
class RightClickCatcher : public juce::Component
{
public:
    std::function<void (const juce::MouseEvent&)> onRightClick;
    std::function<bool (juce::Point<int>)> passThrough;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
};

/** The fader law: -60..+10 dB over the theme's fader points, snapped to 0.1 dB,
    double-click to 0 dB. */
void setUpFader (juce::Slider& s);

/** The fader's snap: the nearest 0.1 dB (halves away from zero), within -60..+10. */
double snapFaderDb (double db);

void setUpSmallToggle (juce::TextButton& b, juce::Colour on, juce::Colour onText);

/** A typed level in dB ("-6", "−6 dB", "+3,5", "-inf", "off", "-"); false for
    anything else, leaving `out` unchanged. Callers clamp to their own range. */
bool parseDb (const juce::String& text, float& out);

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour fill, bool raised);

/** "No output", "Out 5", "Out 5-6" (adjacent pair) or "Out 5/8". */
juce::String describeOutputs (AudioEngine& engine, int left, int right, bool stereo);
} // namespace cindral
