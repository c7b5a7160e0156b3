#pragma once

#include "halvoui/Animator.h"

namespace halvoui
{
/** The proportion 0..1 at which `slider` is to be drawn now. A value set by
    the program glides there; during a drag, with reduced motion, or the first
    time a slider is seen, it is the slider's own proportion. Message thread. */
float shownProportion (juce::Slider& slider);

/** The glide of one slider, made on its first `shownProportion`. */
class SliderMotion final : public juce::Slider::Listener,
                           public juce::ComponentListener,
                           public juce::MouseListener
{
public:
    explicit SliderMotion (juce::Slider&);
    ~SliderMotion() override;

    /** The record of `slider`, or null when it has none yet. */
    static SliderMotion* find (juce::Slider& slider);

    /** One glide step of `dt` seconds (what each display frame runs); false
        once the glide has settled. */
    bool step (double dt);

    float shown() const { return shownValue; }
    float target() const { return targetValue; }
    bool isMoving() const { return moving; }
    bool isDead() const { return dead; }
    Animator& animator() { return frames; }

    /** Follows the slider's current value (what `shownProportion` and
        a value change run). */
    void refresh();

    void sliderValueChanged (juce::Slider*) override;
    void componentBeingDeleted (juce::Component&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:

    float currentProportion() const;

    juce::Slider& slider;
    bool dead = false;
    float shownValue = 0.0f;
    float targetValue = 0.0f;
    bool moving = false;
    bool dragging = false;
    Animator frames;
};
} // namespace halvoui
