#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral::welcome
{
/** A rounded button of the start page: the filled gold call to action, or an
    outline that can be the chosen one of a pair (`on`). */
class Pill : public juce::Button
{
public:
    enum class Kind
    {
        gold = 0,
        outline = 1
    };

    Pill (const juce::String& caption, Kind kind);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    float glow = 0.0f; ///< 0-1, written by the page's timer for the gold pill
    bool on = false;
    Kind kind;
};
} // namespace cindral::welcome
