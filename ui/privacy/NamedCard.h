#pragma once

#include "ui/privacy/Look.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace halvo::privacy
{
/** Shows the card that a start-up option names, for pictures of the cards:
    "details", "crash", "thanks" (sharing on) or "settings", over host with no
    dismiss action and no callbacks from an opener. Returns false, showing
    nothing, for any other name. */
bool showNamedCard (juce::Component& host, const juce::String& name, const AppText& text);
} // namespace halvo::privacy
