#include "halvoui/SliderMotion.h"

#include "halvoui/ReduceMotion.h"

#include <cmath>
#include <map>

namespace halvoui
{
namespace
{
constexpr float changeEpsilon = 0.000001f;
constexpr float startDistance = 0.0001f;
constexpr float settleDistance = 0.0015f;
constexpr double timeConstant = 0.03;
constexpr double longestStep = 0.1;

using Motions = std::map<juce::Slider*, std::unique_ptr<SliderMotion>>;

// Never destroyed: a record's destructor talks to its slider, which may be
// gone by the time static objects are torn down.
Motions& motions()
{
    static Motions* instance = new Motions();
    return *instance;
}
} // namespace

SliderMotion::SliderMotion (juce::Slider& s)
    : slider (s),
      frames (s, [this] (double dt) { return step (dt); })
{
    targetValue = shownValue = currentProportion();
    slider.addListener (this);
    slider.addComponentListener (this);
    slider.addMouseListener (this, false);
}

SliderMotion::~SliderMotion()
{
    // A deleted slider has no listener lists left to touch.
    if (! dead)
    {
        slider.removeListener (this);
        slider.removeComponentListener (this);
        slider.removeMouseListener (this);
    }
}

SliderMotion* SliderMotion::find (juce::Slider& s)
{
    auto& all = motions();
    const auto found = all.find (&s);
    return found != all.end() && ! found->second->dead ? found->second.get() : nullptr;
}

float SliderMotion::currentProportion() const
{
    return (float) slider.valueToProportionOfLength (slider.getValue());
}

void SliderMotion::refresh()
{
    const float v = currentProportion();
    if (! (std::abs (v - targetValue) >= changeEpsilon || (! moving && shownValue != v)))
        return;

    targetValue = v;

    if (dragging || reduceMotion())
    {
        shownValue = targetValue;
        moving = false;
        return;
    }

    moving = std::abs (shownValue - targetValue) > startDistance;
    if (moving)
        frames.start();
    else
        shownValue = targetValue;
}

bool SliderMotion::step (double dt)
{
    if (! moving)
        return false;

    const double d = juce::jlimit (0.0, longestStep, dt);
    const auto k = (float) std::exp (-d / timeConstant);
    shownValue = shownValue + (targetValue - shownValue) * (1.0f - k);

    bool keep = true;
    if (std::abs (targetValue - shownValue) < settleDistance)
    {
        shownValue = targetValue;
        moving = false;
        keep = false;
    }

    slider.repaint();
    return keep;
}

void SliderMotion::sliderValueChanged (juce::Slider*)
{
    refresh();
}

void SliderMotion::mouseDrag (const juce::MouseEvent&)
{
    // The drawn position follows the mouse exactly while dragging.
    dragging = true;
    targetValue = shownValue = currentProportion();
    moving = false;
}

void SliderMotion::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void SliderMotion::componentBeingDeleted (juce::Component&)
{
    frames.stop();
    dead = true;

    // Removed later, not here: this call comes from inside the slider's
    // listener loop. A new slider at the same address may have replaced the
    // record by then, hence the check.
    auto* address = &slider;
    juce::MessageManager::callAsync ([address] {
        auto& all = motions();
        const auto found = all.find (address);
        if (found != all.end() && found->second->isDead())
            all.erase (found);
    });
}

float shownProportion (juce::Slider& slider)
{
    auto& all = motions();
    auto found = all.find (&slider);

    if (found != all.end() && found->second->isDead())
    {
        all.erase (found);
        found = all.end();
    }

    if (found == all.end())
        found = all.emplace (&slider, std::make_unique<SliderMotion> (slider)).first;

    auto& motion = *found->second;
    motion.refresh();
    return motion.shown();
}
} // namespace halvoui
