/*
 * Words the planners' labels and decides whether a value needs sending at all. setIfDifferent
 * leaves that decision to sameValue.
 */
#include "desk/WingPlanText.h"

#include <cmath>
#include <limits>

namespace cindral::wing
{
juce::String label (int channel, const ChannelState& state)
{
    auto text = juce::String (channel);
    if (state.name.isNotEmpty())
        text << "  " << state.name;
    return text;
}

juce::String pairText (int a, bool stereo)
{
    return stereo ? juce::String (a) + "/" + juce::String (a + 1) : juce::String (a);
}

juce::String ioWordFor (const juce::String& io)
{
    return io == "MOD" ? "card" : "USB";
}

bool sameValue (const osc::Arg& a, const osc::Arg& b)
{
    // An integer 1 and a float 1.0 count as different.
    if (a.type != b.type)
        return false;
    if (a.type == 'i')
        return a.i == b.i;
    if (a.type == 's')
        return a.s == b.s;

    // Subtracting equal infinities gives NaN, which would fail the test below, so non-finite
    // values are compared directly.
    if (! std::isfinite (a.f) || ! std::isfinite (b.f))
        return a.f == b.f;
    // The tolerance grows with the larger value; the fixed minimum covers values next to zero.
    const float diff = std::abs (a.f - b.f);
    return diff <= std::numeric_limits<float>::min()
        || diff <= juce::jmax (std::abs (a.f), std::abs (b.f)) * std::numeric_limits<float>::epsilon();
}

void setIfDifferent (Plan& plan, const juce::String& path, const osc::Arg& current, const osc::Arg& wanted)
{
    if (! sameValue (current, wanted))
        plan.changes.push_back ({ path, wanted });
}
} // namespace cindral::wing
