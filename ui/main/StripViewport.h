#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
/** The horizontal scroller of the strips. It passes the left and right
    arrows and the page keys on, whatever the modifiers, so that they reach
    the main window's own handling (selection with Shift and the arrows,
    scenes with the page keys) instead of scrolling. */
class StripViewport : public juce::Viewport
{
public:
    bool keyPressed (const juce::KeyPress&) override;

    /** True for the keys the viewport never consumes. */
    static bool isPassedOn (const juce::KeyPress&);
};
} // namespace cindral
