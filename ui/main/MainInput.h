#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
/** The bus whose menu a click asks for: a pop-up click that reached the main
    window (`controller`) from one of the mix-target bar's bus buttons, which
    carry their bus in the "bus" property. -1 for every other click, the
    "Main L/R" button's included. */
int busMenuRequest (const juce::MouseEvent& event, const juce::Component& controller);

/** Keeps `listener` registered on the top-level component above `controller`
    (the window's content), so that key presses reach it whatever child has
    focus. `host` remembers where it was registered; it is moved when the
    top level changed and left alone otherwise. The controller itself, as
    its own top level, is never registered. */
void followTopLevel (juce::Component& controller, juce::KeyListener& listener,
                     juce::Component::SafePointer<juce::Component>& host);
} // namespace cindral
